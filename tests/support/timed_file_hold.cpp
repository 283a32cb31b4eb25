/*
 * Ends a file hold on release() or, failing that, when a watchdog thread's deadline passes. Each
 * constructor fills looks_ or reads_ before watch() starts the thread that uses it. The destructor
 * releases first, or join() would wait out the deadline.
 */
#include "tests/support/timed_file_hold.h"

namespace testutil {

TimedFileHold::TimedFileHold(std::string pathFragment, std::chrono::milliseconds deadline) {
  looks_.emplace(std::move(pathFragment));
  watch(deadline);
}

TimedFileHold::TimedFileHold(std::string pathFragment, std::int64_t readsFrom, std::chrono::milliseconds deadline) {
  reads_.emplace(std::move(pathFragment), readsFrom);
  watch(deadline);
}

void TimedFileHold::watch(std::chrono::milliseconds deadline) {
  watchdog_ = std::thread([this, deadline] {
    std::unique_lock lock(mutex_);
    if (released_.wait_for(lock, deadline, [this] { return done_; })) return;
    expired_ = true;
    letGo();
  });
}

void TimedFileHold::letGo() {
  if (looks_) looks_->release();
  if (reads_) reads_->release();
}

TimedFileHold::~TimedFileHold() {
  release();
  watchdog_.join();
}

void TimedFileHold::release() {
  {
    // Setting done_ under the mutex keeps the watchdog from missing the wake-up between its check
    // and its wait.
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  released_.notify_all();
  letGo();
}

bool TimedFileHold::expired() const {
  std::lock_guard lock(mutex_);
  return expired_;
}

}  // namespace testutil
