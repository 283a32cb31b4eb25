/*
 * Decides whether the desktop asks for dark colours by trying sources in order and stopping at the
 * first that gives an answer. A non-empty GTK_THEME settles the matter alone, so the settings
 * files are then not opened. Otherwise the gtk-4.0 file is asked before the gtk-3.0 one, and
 * nullopt means that neither decided.
 */
#include "base/desktop_color_scheme.h"

#include "base/work_dir.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

namespace base {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::optional<bool> fromGtkSettings(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  // A file that cannot be opened yields no lines and so ends in nullopt.
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    std::string value = lower(line.substr(eq + 1));
    key.erase(std::remove_if(key.begin(), key.end(), ::isspace), key.end());
    value.erase(std::remove_if(value.begin(), value.end(), ::isspace), value.end());
    if (key == "gtk-application-prefer-dark-theme") return value == "1" || value == "true";
    // Only a dark theme name decides; after another name the scan goes on, so a later prefer-dark
    // line can still answer.
    if (key == "gtk-theme-name" && value.find("dark") != std::string::npos) return true;
  }
  return std::nullopt;
}

}  // namespace

std::optional<bool> readDesktopPrefersDark(const std::filesystem::path& configHome) {
  if (const char* theme = std::getenv("GTK_THEME"); theme && *theme)
    return lower(theme).find(":dark") != std::string::npos || lower(theme).find("-dark") != std::string::npos;
  for (const char* version : {"gtk-4.0", "gtk-3.0"}) {
    if (auto dark = fromGtkSettings(configHome / version / "settings.ini")) return dark;
  }
  return std::nullopt;
}

std::optional<bool> readDesktopPrefersDark() {
  auto config = configHome();
  if (!config) return std::nullopt;
  return readDesktopPrefersDark(*config);
}

}  // namespace base
