// Per-user settings file standing in for the registry values the host keeps
// (key `Software\Stickora\Printing`, value `ColorProfile`): one JSON file under
// the XDG config folder, grouped by the same key and value names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace host::platform {

class UserSettings {
 public:
  explicit UserSettings(std::filesystem::path file);

  // $XDG_CONFIG_HOME/Stickora/user_settings.json (default ~/.config/...).
  static std::filesystem::path defaultPath();

  const std::filesystem::path& file() const { return file_; }

  // The text stored under key/name; nullopt when the file, key or value is
  // missing, unreadable or not a text.
  std::optional<std::string> readString(const std::string& key, const std::string& name) const;

  // Stores the text, keeping every other value. Written atomically, readable
  // by the owner only; a file that does not parse (or nests too deep, or is
  // too large) is kept aside as `<file>.damaged-<time>`, each under a name of
  // its own, rather than overwritten.
  bool writeString(const std::string& key, const std::string& name, const std::string& value);

 private:
  std::filesystem::path file_;
};

}  // namespace host::platform
