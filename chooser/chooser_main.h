// The whole of the chooser process: reads one ChooserRequest (JSON) on
// standard input, shows Qt's file dialog for it in the program's language and
// theme, and reports on standard output (ChooserReport lines) until it
// answers and ends. Its own main, and the tests' variant that holds a share,
// call it.
//
//   int main(int argc, char** argv) { return ChooserMain::run(argc, argv); }
#pragma once

#include <functional>

class ChooserMain {
 public:
  ChooserMain() = delete;
  // `hold`: what the step "hold" of a script (ChooserScript) calls.
  static int run(int argc, char** argv, std::function<void()> hold = {});
};
