// What the native channel handlers of the host need besides their arguments.
#pragma once

class QWidget;

namespace host {

namespace platform {
class UserSettings;
}

struct HostContext {
  platform::UserSettings* settings = nullptr;
  QWidget* window = nullptr;  // parent of dialogs; may be null in tests
};

}  // namespace host
