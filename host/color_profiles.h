// The colour-profile setting: the built-in list, display names, the stored
// choice, and the three printing-channel methods that serve it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/channel_value.h"
#include "engine/method_channel.h"
#include "host/host_context.h"

class QImage;

namespace host {

namespace platform {
class UserSettings;
}

struct ColorProfileEntry {
  std::string id;
  std::string displayName;
  bool isBuiltIn = true;
};

std::vector<ColorProfileEntry> BuiltInColorProfiles();
std::string ColorProfileDisplayName(const std::string& id);
// The stored id, or "srgb" when none is stored or it is over 255 bytes.
std::string ReadColorProfileSetting(const platform::UserSettings& settings);
bool WriteColorProfileSetting(platform::UserSettings& settings, const std::string& id);
// Changes no pixels: it only reports the profile chosen for a baked picture.
void ApplyColorProfile(const QImage* picture, const std::string& id);

void handleGetColorProfiles(HostContext& ctx, const engine::Value& args, std::unique_ptr<engine::MethodResult> result);
void handleGetSelectedColorProfile(HostContext& ctx, const engine::Value& args,
                                   std::unique_ptr<engine::MethodResult> result);
void handleSetSelectedColorProfile(HostContext& ctx, const engine::Value& args,
                                   std::unique_ptr<engine::MethodResult> result);

}  // namespace host
