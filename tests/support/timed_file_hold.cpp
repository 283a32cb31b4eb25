#include "tests/support/timed_file_hold.h"

namespace testutil {

TimedFileHold::TimedFileHold(std::string pathFragment, std::chrono::milliseconds deadline)
    : held_(std::move(pathFragment)) {
  watchdog_ = std::thread([this, deadline] {
    std::unique_lock lock(mutex_);
    if (released_.wait_for(lock, deadline, [this] { return done_; })) return;
    expired_ = true;
    held_.release();
  });
}

TimedFileHold::~TimedFileHold() {
  release();
  watchdog_.join();
}

void TimedFileHold::release() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  released_.notify_all();
  held_.release();
}

bool TimedFileHold::expired() const {
  std::lock_guard lock(mutex_);
  return expired_;
}

}  // namespace testutil
