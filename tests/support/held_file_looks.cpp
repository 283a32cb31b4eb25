/*
 * Blocks the calling thread inside a file-look hook while its path contains a shared fragment.
 * Clearing the fragment under the mutex and notifying frees all waiting threads. The hook stays
 * set afterwards and returns at once on the empty fragment.
 */
#include "tests/support/held_file_looks.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "tests/support/window_thread_stats.h"

namespace {

std::mutex gMutex;
std::condition_variable gReleased;
std::string gFragment;  // empty: nothing is held
int gWaiting = 0;

void waitWhileHeld(const char* path) {
  std::unique_lock lock(gMutex);
  if (gFragment.empty() || !std::strstr(path, gFragment.c_str())) return;
  ++gWaiting;
  // Waiting gives up the mutex, so waiting() and release() can run meanwhile.
  gReleased.wait(lock, [] { return gFragment.empty(); });
  --gWaiting;
}

}  // namespace

namespace testutil {

HeldFileLooks::HeldFileLooks(std::string pathFragment) {
  {
    std::lock_guard lock(gMutex);
    gFragment = std::move(pathFragment);
  }
  setFileLookHook(&waitWhileHeld);
}

HeldFileLooks::~HeldFileLooks() { release(); }

int HeldFileLooks::waiting() const {
  std::lock_guard lock(gMutex);
  return gWaiting;
}

void HeldFileLooks::release() {
  {
    std::lock_guard lock(gMutex);
    gFragment.clear();
  }
  gReleased.notify_all();
}

}  // namespace testutil
