/*
 * Makes a decode wait until its bytes fit beside those already counted in one total that the whole
 * process shares.
 */
#include "tilepress/decode_room.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace tilepress {
namespace {

std::mutex roomLock;
std::condition_variable roomFreed;
std::size_t roomTaken = 0;

}  // namespace

// Capping the request at the budget keeps the wait below from lasting forever.
DecodeRoom::DecodeRoom(std::size_t bytes) : bytes_(std::min(bytes, kDecodeBudgetBytes)) {
  std::unique_lock lock(roomLock);
  roomFreed.wait(lock, [&] { return roomTaken + bytes_ <= kDecodeBudgetBytes; });
  roomTaken += bytes_;
}

DecodeRoom::~DecodeRoom() {
  {
    std::lock_guard lock(roomLock);
    roomTaken -= bytes_;
  }
  roomFreed.notify_all();
}

}  // namespace tilepress
