// The desktop's light or dark preference, and the dark title bar that follows it.
#pragma once

#include <filesystem>
#include <optional>

class QWidget;

namespace host::platform {

// True for dark, false for light; nullopt when the desktop does not say.
// Looks at GTK_THEME, then the GTK settings files under `configHome`.
std::optional<bool> readDesktopPrefersDark(const std::filesystem::path& configHome);
std::optional<bool> readDesktopPrefersDark();

// Asks the window manager for a dark or light title bar on X11
// (_GTK_THEME_VARIANT). Elsewhere the title bar follows the desktop already.
void applyTitleBarTheme(QWidget* window);

}  // namespace host::platform
