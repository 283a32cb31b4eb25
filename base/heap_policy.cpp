/*
 * Caps the number of malloc arenas, and runs a thread that trims the heap periodically until its
 * owner is destroyed.
 */
#include "base/heap_policy.h"

#include <malloc.h>

namespace base {

void shareFewHeaps() { mallopt(M_ARENA_MAX, 2); }

HeapTrimmer::HeapTrimmer(std::chrono::milliseconds period, std::size_t slack)
    : thread_([this, period, slack] {
        std::unique_lock lock(lock_);
        while (!stopped_.wait_for(lock, period, [this] { return stop_; })) {
          // Released while trimming, so the destructor can set `stop_` meanwhile.
          lock.unlock();
          if (mallinfo2().fordblks > slack) malloc_trim(0);
          lock.lock();
        }
      }) {}

HeapTrimmer::~HeapTrimmer() {
  {
    std::lock_guard lock(lock_);
    stop_ = true;
  }
  stopped_.notify_all();
  thread_.join();
}

}  // namespace base
