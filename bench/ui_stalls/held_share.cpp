#include "bench/ui_stalls/held_share.h"

HeldShare::HeldShare(std::string pathFragment, std::chrono::milliseconds hold)
    : looks_(pathFragment), windowLooks_(pathFragment) {
  // Its own thread: a window that waits for the share cannot end the hold.
  releaser_ = std::thread([this, hold] {
    std::unique_lock lock(mutex_);
    ending_.wait_for(lock, hold, [this] { return ended_; });
    looks_.release();
    holding_ = false;
  });
}

HeldShare::~HeldShare() {
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
  }
  ending_.notify_all();
  releaser_.join();
  windowLooks_.stop();
}
