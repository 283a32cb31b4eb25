// Whether the window system the program is to open its window on answers,
// asked before the application is made: without a display Qt's own start
// ends the process by abort, which reads as a crash.
//
//   if (const auto problem = host::displayProblem(argc, argv)) { std::cerr << *problem; return 1; }
//   QApplication app(argc, argv);
//   host::endDisplayCheck();
#pragma once

#include <optional>
#include <string>

namespace host {

// Why no window can be opened, when the start would use an X display
// (QT_QPA_PLATFORM or -platform xcb, or nothing asked outside a Wayland
// session) that cannot be reached; none when it can, or when another
// platform is asked for.
// The display's connection made for the check stays open until endDisplayCheck.
std::optional<std::string> displayProblem(int argc, char** argv);

// Lets go of the check's connection, once the application has made its own.
void endDisplayCheck();

}  // namespace host
