// The desktop's light or dark preference, read from the GTK settings (no Qt).
#pragma once

#include <filesystem>
#include <optional>

namespace base {

// True for dark, false for light; nullopt when the desktop does not say.
// Looks at GTK_THEME, then the GTK settings files under `configHome`.
std::optional<bool> readDesktopPrefersDark(const std::filesystem::path& configHome);
// The same under $XDG_CONFIG_HOME (default ~/.config).
std::optional<bool> readDesktopPrefersDark();

}  // namespace base
