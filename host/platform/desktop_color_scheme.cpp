#include "host/platform/desktop_color_scheme.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

#ifdef STICKORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace host::platform {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::optional<bool> fromGtkSettings(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    std::string value = lower(line.substr(eq + 1));
    key.erase(std::remove_if(key.begin(), key.end(), ::isspace), key.end());
    value.erase(std::remove_if(value.begin(), value.end(), ::isspace), value.end());
    if (key == "gtk-application-prefer-dark-theme") return value == "1" || value == "true";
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
  std::filesystem::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    config = std::filesystem::path(home) / ".config";
  } else {
    return std::nullopt;
  }
  return readDesktopPrefersDark(config);
}

void applyTitleBarTheme(QWidget* window) {
#ifdef STICKORA_HAVE_XCB
  if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto dark = readDesktopPrefersDark();
  if (!dark) return;  // the desktop did not say: keep the window manager's default
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* conn = x11->connection();
  const char* name = "_GTK_THEME_VARIANT";
  auto cookie = xcb_intern_atom(conn, 0, static_cast<uint16_t>(strlen(name)), name);
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(conn, cookie, nullptr);
  auto utf8Cookie = xcb_intern_atom(conn, 0, 11, "UTF8_STRING");
  xcb_intern_atom_reply_t* utf8 = xcb_intern_atom_reply(conn, utf8Cookie, nullptr);
  if (atom && utf8) {
    const char* variant = *dark ? "dark" : "light";
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom->atom,
                        utf8->atom, 8, static_cast<uint32_t>(strlen(variant)), variant);
    xcb_flush(conn);
  }
  free(atom);
  free(utf8);
#else
  (void)window;
#endif
}

}  // namespace host::platform
