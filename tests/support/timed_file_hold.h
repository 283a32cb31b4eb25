// A HeldFileLooks that lets go by itself after a deadline: a test whose
// window's thread was caught in the hold fails, instead of waiting for ever.
//
//   testutil::TimedFileHold share(sharePath);
//   ... work that must not wait on the window's thread ...
//   EXPECT_FALSE(share.expired());
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/held_file_looks.h"

namespace testutil {

class TimedFileHold {
 public:
  // The deadline outlasts the tests that hold a file, on a loaded machine,
  // and ends a caught window's thread well inside a test's own time limit.
  explicit TimedFileHold(std::string pathFragment, std::chrono::milliseconds deadline = std::chrono::seconds(150));
  ~TimedFileHold();
  TimedFileHold(const TimedFileHold&) = delete;
  TimedFileHold& operator=(const TimedFileHold&) = delete;

  // The looks waiting now.
  int waiting() const { return held_.waiting(); }
  void release();
  // Whether the deadline came before release().
  bool expired() const;

 private:
  HeldFileLooks held_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool done_ = false;
  bool expired_ = false;
  std::thread watchdog_;
};

}  // namespace testutil
