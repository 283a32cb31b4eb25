// gtest main with a QApplication, so tests can use widgets and event loops.
#include <QApplication>
#include <csignal>
#include <cstdlib>
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/test_util.h"

namespace {

// A crash writes its stack before the process ends, so that one seen once
// on a loaded machine can be traced from the log (addr2line on the offsets).
void writeStackAndDie(int signal) {
  void* frames[64];
  const int count = backtrace(frames, 64);
  static const char kHeader[] = "\n*** crashed; stack:\n";
  [[maybe_unused]] const auto written = write(STDERR_FILENO, kHeader, sizeof kHeader - 1);
  backtrace_symbols_fd(frames, count, STDERR_FILENO);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, &writeStackAndDie);
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  if (const auto code = testutil::runChildTaskIfAsked(argc, argv)) return *code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
