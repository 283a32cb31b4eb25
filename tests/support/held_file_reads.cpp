#include "tests/support/held_file_reads.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "tests/support/window_thread_stats.h"

namespace {

std::mutex gMutex;
std::condition_variable gReleased;
std::string gFragment;  // empty: nothing is held
std::int64_t gFromByte = 0;
int gWaiting = 0;

// The files open on held paths, by descriptor: the file's inode, so that a
// descriptor closed and given to another file is not held.
constexpr int kDescriptors = 1 << 12;
std::atomic<ino_t> gHeld[kDescriptors];

ino_t inodeOf(int fd) {
  struct stat about {};
  return ::syscall(SYS_fstat, fd, &about) == 0 ? about.st_ino : 0;
}

void opened(const char* path, int fd) {
  if (fd >= kDescriptors) return;
  std::lock_guard lock(gMutex);
  gHeld[fd] = !gFragment.empty() && std::strstr(path, gFragment.c_str()) ? inodeOf(fd) : 0;
}

void waitIfHeld(int fd, size_t size) {
  if (fd < 0 || fd >= kDescriptors || gHeld[fd] == 0 || gHeld[fd] != inodeOf(fd)) return;
  const std::int64_t at = ::syscall(SYS_lseek, fd, 0, SEEK_CUR);
  std::unique_lock lock(gMutex);
  if (gFragment.empty() || at < 0 || at + std::int64_t(size) <= gFromByte) return;
  ++gWaiting;
  gReleased.wait(lock, [] { return gFragment.empty(); });
  --gWaiting;
}

}  // namespace

// The test program's own read stands in for the C library's (the checked one
// of fortified sources too): Qt's and the C library's file reads come here.
extern "C" {

ssize_t read(int fd, void* into, size_t size) {
  waitIfHeld(fd, size);
  return ::syscall(SYS_read, fd, into, size);
}

ssize_t __read_chk(int fd, void* into, size_t size, size_t) {
  waitIfHeld(fd, size);
  return ::syscall(SYS_read, fd, into, size);
}

}  // extern "C"

namespace testutil {

HeldFileReads::HeldFileReads(std::string pathFragment, std::int64_t fromByte) {
  {
    std::lock_guard lock(gMutex);
    gFragment = std::move(pathFragment);
    gFromByte = fromByte;
  }
  setFileOpenHook(&opened);
}

HeldFileReads::~HeldFileReads() {
  release();
  setFileOpenHook(nullptr);
}

int HeldFileReads::waiting() const {
  std::lock_guard lock(gMutex);
  return gWaiting;
}

void HeldFileReads::release() {
  {
    std::lock_guard lock(gMutex);
    gFragment.clear();
  }
  gReleased.notify_all();
}

}  // namespace testutil
