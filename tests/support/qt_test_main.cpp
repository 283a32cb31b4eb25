// gtest main with a QApplication, so tests can use widgets and event loops.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "base/crash_stack.h"
#include "tests/support/test_util.h"

int main(int argc, char** argv) {
  base::writeStackOnCrash();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  if (const auto code = testutil::runChildTaskIfAsked(argc, argv)) return *code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
