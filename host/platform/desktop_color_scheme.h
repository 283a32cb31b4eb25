// The dark or light title bar that follows the desktop's preference (read by base/desktop_color_scheme.h).
#pragma once

class QWidget;

namespace host::platform {

// Asks the window manager for a dark or light title bar on X11
// (_GTK_THEME_VARIANT). Elsewhere the title bar follows the desktop already.
void applyTitleBarTheme(QWidget* window);

}  // namespace host::platform
