// A share that stops answering for a while, as when its server goes quiet
// and comes back: every look at or open of a path that contains the fragment
// waits, on whichever thread asks, until `hold` has passed. Meanwhile it
// counts the looks the window's (main) thread made at the share. The same
// seam as the tests' (testutil::HeldFileLooks, testutil::WindowThreadStats),
// with an end of its own: a window that waits for the share then shows a gap
// as long as the hold instead of waiting for ever.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/held_file_looks.h"
#include "tests/support/window_thread_stats.h"

class HeldShare {
 public:
  HeldShare(std::string pathFragment, std::chrono::milliseconds hold);
  // Lets the share answer at once if it still holds.
  ~HeldShare();
  HeldShare(const HeldShare&) = delete;
  HeldShare& operator=(const HeldShare&) = delete;

  bool holding() const { return holding_; }
  // The looks at the share the window's thread made since the hold began.
  int windowLooks() const { return windowLooks_.count(); }

 private:
  testutil::HeldFileLooks looks_;
  testutil::WindowThreadStats windowLooks_;
  std::atomic<bool> holding_{true};
  std::mutex mutex_;
  std::condition_variable ending_;
  bool ended_ = false;
  std::thread releaser_;  // lets the share answer once the hold has passed
};
