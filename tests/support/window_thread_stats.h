// Counts what is asked of a file on the window's (main) thread: a file on a
// share that stopped answering must never hold the window.
//
//   testutil::WindowThreadStats stats("watched");
//   ... the work under test ...
//   stats.stop();
//   EXPECT_EQ(stats.count(), 0);
//
// The test program's own stat, lstat, fstatat, statx, access, open, openat,
// fopen, opendir, mkdir, rename, realpath, statfs and statvfs (their 64-bit,
// "at" and checked forms included) stand in for the C library's, which Qt's
// file information, std::filesystem and every file open reach, and count,
// while a WindowThreadStats runs, the asks on the main thread of paths that
// contain its fragment. Its own QThreadPool::waitForDone counts the waits of
// the main thread for a pool's work under way.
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
  // The times the main thread waited for a pool's work under way.
  int waitsForWork() const;
};

// Called with the path of every look and open the test program's own entries
// above stand in for, on the thread that asks (a HeldFileLooks makes some of
// them wait).
void setFileLookHook(void (*hook)(const char* path));

// Called with each file the entries above open and the descriptor it got
// (a HeldFileReads holds reads of some of them).
void setFileOpenHook(void (*hook)(const char* path, int fd));

}  // namespace testutil
