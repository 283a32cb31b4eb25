/*
 * Lists the colour profiles on offer, stores the chosen id as one user setting and answers the
 * channel calls for both. Only the id is stored, and display names are derived from it when
 * needed. The handlers turn standard exceptions into error replies, so a failing settings access
 * still gives the caller an answer.
 */
#include "host/color_profiles.h"

#include <QImage>
#include <iostream>

#include "host/platform/user_settings.h"

namespace host {
namespace {

// Reading and writing share this key and value name; changing either would leave choices stored
// earlier unread.
constexpr const char* kKey = "Software\\Stickora\\Printing";
constexpr const char* kValueName = "ColorProfile";
// A stored value holds at most 255 bytes; a longer one reads as the default.
constexpr size_t kMaxIdBytes = 255;

}  // namespace

std::vector<ColorProfileEntry> BuiltInColorProfiles() {
  return {
      {"srgb", "sRGB (מומלץ למרבית המדפסות)", true},
      {"adobe_rgb", "Adobe RGB (1998)", true},
      {"no_conversion", "ללא המרה (צבעים מקוריים)", true},
      {"custom", "פרופיל מותאם (ICC/ICM)", true},
  };
}

// A custom id is the prefix plus a path, of which only the file name is shown:
// `custom:C:\icc\Photo.icc` gives a label ending in `Photo.icc`. A path without a separator gets
// the general custom label, and an unknown id gets the default one.
std::string ColorProfileDisplayName(const std::string& id) {
  const std::string prefix = "custom:";
  if (id.size() > 6 && id.compare(0, prefix.size(), prefix) == 0) {
    const std::string path = id.substr(prefix.size());
    const auto sep = path.find_last_of("\\/");
    if (sep == std::string::npos) return "פרופיל מותאם";
    return "מותאם: " + path.substr(sep + 1);
  }
  for (const auto& entry : BuiltInColorProfiles())
    if (entry.id == id) return entry.displayName;
  return "sRGB (ברירת מחדל)";
}

std::string ReadColorProfileSetting(const platform::UserSettings& settings) {
  auto stored = settings.readString(kKey, kValueName);
  if (!stored || stored->size() > kMaxIdBytes) return "srgb";
  // The value is a zero-terminated text: anything after an inner zero byte is not part of it.
  return stored->substr(0, stored->find('\0'));
}

// An id reads back unchanged only if it is at most 255 bytes long and holds no zero byte.
bool WriteColorProfileSetting(platform::UserSettings& settings, const std::string& id) {
  if (!settings.writeString(kKey, kValueName, id)) {
    std::cerr << "ERROR: Failed to save color profile to " << settings.file().string() << std::endl;
    return false;
  }
  std::cout << "INFO: Color profile set to: " << id << std::endl;
  return true;
}

// The picture serves only as a condition: without one, nothing is logged.
void ApplyColorProfile(const QImage* picture, const std::string& id) {
  if (!picture) return;
  std::cout << "INFO: Color profile selected: " << ColorProfileDisplayName(id) << "\n"
            << "INFO: Color profile management requires WIC implementation" << std::endl;
}

void handleGetColorProfiles(HostContext&, const engine::Value&, std::unique_ptr<engine::MethodResult> result) {
  try {
    engine::ValueList list;
    for (const auto& entry : BuiltInColorProfiles()) {
      list.emplace_back(engine::ValueMap{
          {"id", entry.id}, {"displayName", entry.displayName}, {"isBuiltIn", entry.isBuiltIn}});
    }
    result->success(std::move(list));
  } catch (const std::exception& e) {
    result->error("GET_PROFILES_ERROR", std::string(e.what()));
  }
}

void handleGetSelectedColorProfile(HostContext& ctx, const engine::Value&,
                                   std::unique_ptr<engine::MethodResult> result) {
  try {
    result->success(ReadColorProfileSetting(*ctx.settings));
  } catch (const std::exception& e) {
    result->error("GET_SELECTED_PROFILE_ERROR", std::string(e.what()));
  }
}

void handleSetSelectedColorProfile(HostContext& ctx, const engine::Value& args,
                                   std::unique_ptr<engine::MethodResult> result) {
  if (!args.is<engine::ValueMap>()) {
    result->error("INVALID_ARGUMENTS", std::string("Arguments must be a map"));
    return;
  }
  const engine::Value* id = args.find("profileId");
  // A missing profileId and one that is not text get the same answer, before anything is stored.
  if (!id || !id->is<std::string>()) {
    result->error("INVALID_ARGUMENTS", std::string("profileId must be a string"));
    return;
  }
  try {
    if (WriteColorProfileSetting(*ctx.settings, *id->getIf<std::string>())) {
      result->success(true);
    } else {
      // A write that reports failure and one that throws share this error code and differ only in
      // the message.
      result->error("SET_PROFILE_ERROR", std::string("Failed to set color profile"));
    }
  } catch (const std::exception& e) {
    result->error("SET_PROFILE_ERROR", std::string(e.what()));
  }
}

}  // namespace host
