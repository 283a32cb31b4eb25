// What the native channel handlers of the host need besides their arguments.
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace host {

namespace platform {
class UserSettings;
}
class GridJobTable;

struct HostContext {
  platform::UserSettings* settings = nullptr;
  QWidget* window = nullptr;  // parent of dialogs; may be null in tests
  // Shows a modal dialog and gives its result; empty means QDialog::exec.
  // Tests answer dialogs through it without a modal loop.
  std::function<int(QDialog&)> runDialog;
  GridJobTable* gridJobs = nullptr;  // page-grid jobs; owned by the main window
};

}  // namespace host
