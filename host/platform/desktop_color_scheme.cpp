/*
 * Passes the desktop's light or dark preference to the window manager by setting one property on
 * the widget's native X window. Built without XCB, the function does nothing.
 */
#include "host/platform/desktop_color_scheme.h"

#include "base/desktop_color_scheme.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>

#ifdef STICKORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace host::platform {

void applyTitleBarTheme(QWidget* window) {
#ifdef STICKORA_HAVE_XCB
  if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto dark = base::readDesktopPrefersDark();
  if (!dark) return;  // the desktop did not say: keep the window manager's default
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* conn = x11->connection();
  const char* name = "_GTK_THEME_VARIANT";
  // An atom is the server's number for a name, so both names are looked up before the property can
  // be set. The replies are heap blocks owned by the caller; a failed lookup gives null, which
  // free() below accepts.
  auto cookie = xcb_intern_atom(conn, 0, static_cast<uint16_t>(strlen(name)), name);
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(conn, cookie, nullptr);
  auto utf8Cookie = xcb_intern_atom(conn, 0, 11, "UTF8_STRING");
  xcb_intern_atom_reply_t* utf8 = xcb_intern_atom_reply(conn, utf8Cookie, nullptr);
  if (atom && utf8) {
    const char* variant = *dark ? "dark" : "light";
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom->atom,
                        utf8->atom, 8, static_cast<uint32_t>(strlen(variant)), variant);
    // xcb only queues the request; the flush sends it now.
    xcb_flush(conn);
  }
  free(atom);
  free(utf8);
#else
  (void)window;
#endif
}

}  // namespace host::platform
