// Counts what is asked of a file on the window's (main) thread: a file on a
// share that stopped answering must never hold the window.
//
//   testutil::WindowThreadStats stats("watched");
//   ... the work under test ...
//   stats.stop();
//   EXPECT_EQ(stats.count(), 0);
//
// The test program's own statx stands in for the C library's (Qt's file
// information uses it) and counts, while a WindowThreadStats runs, the asks on
// the main thread of paths that contain its fragment.
#pragma once

#include <string>

namespace testutil {

class WindowThreadStats {
 public:
  explicit WindowThreadStats(std::string pathFragment);
  ~WindowThreadStats();
  WindowThreadStats(const WindowThreadStats&) = delete;
  WindowThreadStats& operator=(const WindowThreadStats&) = delete;

  void stop();
  int count() const;
};

}  // namespace testutil
