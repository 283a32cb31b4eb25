#include "host/display_check.h"

#include <cstdlib>
#include <string_view>

#ifdef STICKORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace host {
namespace {

#ifdef STICKORA_HAVE_XCB
xcb_connection_t* checkConnection = nullptr;
#endif

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The value after `option` among the arguments ("-platform xcb"), as Qt reads them.
std::string argumentAfter(int argc, char** argv, std::string_view option) {
  for (int i = 1; i + 1 < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.size() > 2 && arg.substr(0, 2) == "--") arg.remove_prefix(1);
    if (arg == option) return argv[i + 1];
  }
  return {};
}

}  // namespace

std::optional<std::string> displayProblem(int argc, char** argv) {
  std::string platform = argumentAfter(argc, argv, "-platform");
  if (platform.empty()) platform = environment("QT_QPA_PLATFORM");
  // The first of a list, without its options ("xcb:option;wayland").
  platform = platform.substr(0, platform.find_first_of(";:"));
  if (platform.empty()) {
    // Qt tries Wayland first in a Wayland session, and X otherwise.
    if (environment("XDG_SESSION_TYPE") == "wayland" && !environment("WAYLAND_DISPLAY").empty()) return std::nullopt;
    platform = "xcb";
  }
  if (platform != "xcb") return std::nullopt;
  std::string display = argumentAfter(argc, argv, "-display");
  if (display.empty()) display = environment("DISPLAY");
  if (display.empty())
    return "no display could be opened: DISPLAY is not set; the program needs a graphical session";
#ifdef STICKORA_HAVE_XCB
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return "no display could be opened: \"" + display + "\" does not answer; the program needs a graphical session";
  }
  // Kept until the application has its own: an X server whose last client
  // leaves resets, and refuses the connections made meanwhile (as under
  // xvfb-run, where the program is the only client).
  endDisplayCheck();
  checkConnection = connection;
#endif
  return std::nullopt;
}

void endDisplayCheck() {
#ifdef STICKORA_HAVE_XCB
  if (checkConnection) xcb_disconnect(checkConnection);
  checkConnection = nullptr;
#endif
}

}  // namespace host
