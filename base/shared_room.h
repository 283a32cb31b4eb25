// A number of bytes that work running at once shares: each piece of work
// holds its part while it runs, and waits while the others leave too little.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace base {

class SharedRoom {
 public:
  explicit SharedRoom(std::size_t capacity) : capacity_(capacity) {}
  SharedRoom(const SharedRoom&) = delete;
  SharedRoom& operator=(const SharedRoom&) = delete;

  // Holds `bytes` of the room while it lives (at most the whole room, so that
  // a piece larger than the room still runs, alone).
  class Hold {
   public:
    Hold(SharedRoom& room, std::size_t bytes) : room_(room), bytes_(std::min(bytes, room.capacity_)) {
      std::unique_lock lock(room_.lock_);
      room_.freed_.wait(lock, [&] { return room_.taken_ + bytes_ <= room_.capacity_; });
      room_.taken_ += bytes_;
    }
    ~Hold() {
      {
        std::lock_guard lock(room_.lock_);
        room_.taken_ -= bytes_;
      }
      room_.freed_.notify_all();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    SharedRoom& room_;
    std::size_t bytes_;
  };

 private:
  const std::size_t capacity_;
  std::mutex lock_;
  std::condition_variable freed_;
  std::size_t taken_ = 0;
};

}  // namespace base
