// A number of bytes that work running at once shares: each piece of work
// holds its part while it runs, and waits while the others leave too little.
// Waiters get their turn in the order they came: one waiting for a large part
// keeps out every later one, however small, so a stream of small pieces never
// keeps a large one waiting for ever.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

namespace base {

class SharedRoom {
 public:
  // Told on the waiting thread when a hold starts waiting for its turn
  // (true) and when it has its part (false).
  using WaitNotice = std::function<void(bool waiting)>;

  explicit SharedRoom(std::size_t capacity) : capacity_(capacity) {}
  SharedRoom(const SharedRoom&) = delete;
  SharedRoom& operator=(const SharedRoom&) = delete;

  // Holds `bytes` of the room while it lives (at most the whole room, so that
  // a piece larger than the room still runs, alone). Work that holds a part
  // must not wait for another part, nor for anything that waits for one.
  class Hold {
   public:
    Hold(SharedRoom& room, std::size_t bytes, const WaitNotice& notice = {})
        : room_(room), bytes_(std::min(bytes, room.capacity_)) {
      std::unique_lock lock(room_.lock_);
      const std::uint64_t turn = room_.nextTurn_++;
      const auto mine = [&] { return turn == room_.serving_ && room_.taken_ + bytes_ <= room_.capacity_; };
      const bool waits = !mine();
      if (waits && notice) {
        lock.unlock();
        notice(true);
        lock.lock();
      }
      room_.changed_.wait(lock, mine);
      room_.taken_ += bytes_;
      ++room_.serving_;
      lock.unlock();
      // The next in turn may fit beside this one.
      room_.changed_.notify_all();
      if (waits && notice) notice(false);
    }
    ~Hold() {
      {
        std::lock_guard lock(room_.lock_);
        room_.taken_ -= bytes_;
      }
      room_.changed_.notify_all();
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
  std::condition_variable changed_;
  std::size_t taken_ = 0;
  std::uint64_t nextTurn_ = 0;  // given to the next hold that asks
  std::uint64_t serving_ = 0;   // the turn that may take its part now
};

}  // namespace base
