#include "tests/support/window_thread_stats.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> gCounting{false};
std::atomic<int> gCount{0};
std::string gFragment;  // set only while nothing counts

}  // namespace

extern "C" int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* into) {
  if (gCounting && std::strstr(path, gFragment.c_str()) && ::gettid() == ::getpid()) ++gCount;
  return int(::syscall(SYS_statx, dirfd, path, flags, mask, into));
}

namespace testutil {

WindowThreadStats::WindowThreadStats(std::string pathFragment) {
  gFragment = std::move(pathFragment);
  gCount = 0;
  gCounting = true;
}

WindowThreadStats::~WindowThreadStats() { stop(); }

void WindowThreadStats::stop() { gCounting = false; }

int WindowThreadStats::count() const { return gCount.load(); }

}  // namespace testutil
