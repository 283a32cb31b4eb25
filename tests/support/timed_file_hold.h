// A HeldFileLooks, or a HeldFileReads, that lets go by itself after a
// deadline: a test whose window's thread was caught in the hold fails,
// instead of waiting for ever.
//
//   testutil::TimedFileHold share(sharePath);
//   ... work that must not wait on the window's thread ...
//   EXPECT_FALSE(share.expired());
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/held_file_looks.h"
#include "tests/support/held_file_reads.h"

namespace testutil {

class TimedFileHold {
 public:
  // The deadline outlasts the tests that hold a file, on a loaded machine,
  // and ends a caught window's thread well inside a test's own time limit.
  static constexpr std::chrono::seconds kDeadline{150};

  // Holds every look at the paths that contain the fragment.
  explicit TimedFileHold(std::string pathFragment, std::chrono::milliseconds deadline = kDeadline);
  // Holds only the reads past `readsFrom` of the files opened under such paths.
  TimedFileHold(std::string pathFragment, std::int64_t readsFrom, std::chrono::milliseconds deadline = kDeadline);
  ~TimedFileHold();
  TimedFileHold(const TimedFileHold&) = delete;
  TimedFileHold& operator=(const TimedFileHold&) = delete;

  // The looks or reads waiting now.
  int waiting() const { return looks_ ? looks_->waiting() : reads_->waiting(); }
  void release();
  // Whether the deadline came before release().
  bool expired() const;

 private:
  void watch(std::chrono::milliseconds deadline);
  void letGo();

  std::optional<HeldFileLooks> looks_;
  std::optional<HeldFileReads> reads_;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool done_ = false;
  bool expired_ = false;
  std::thread watchdog_;
};

}  // namespace testutil
