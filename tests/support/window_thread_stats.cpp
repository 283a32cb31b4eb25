#include "tests/support/window_thread_stats.h"

#include <QThreadPool>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> gCounting{false};
std::atomic<int> gCount{0};
std::atomic<int> gWaitsForWork{0};
std::string gFragment;  // set only while nothing counts
std::atomic<void (*)(const char*)> gLookHook{nullptr};
std::atomic<void (*)(const char*, int)> gOpenHook{nullptr};

void note(const char* path) {
  if (gCounting && path && std::strstr(path, gFragment.c_str()) && ::gettid() == ::getpid()) ++gCount;
  // A share that stopped answering holds every look of the family here.
  if (const auto hook = gLookHook.load(); hook && path) hook(path);
}

// The mode argument of an open that creates a file.
bool takesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

int openAt(int dirfd, const char* path, int flags, mode_t mode) {
  note(path);
  const int fd = int(::syscall(SYS_openat, dirfd, path, flags, mode));
  if (const auto hook = gOpenHook.load(); hook && fd >= 0 && path) hook(path, fd);
  return fd;
}

// struct stat and struct stat64 are one layout on this platform, the kernel's.
int statAt(int dirfd, const char* path, void* into, int flags) {
  note(path);
  return int(::syscall(SYS_newfstatat, dirfd, path, into, flags));
}

// The C library's own entry of that name, for calls passed on.
template <typename Entry>
Entry next(const char* name) {
  return reinterpret_cast<Entry>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// The test program's own entries stand in for the C library's: Qt's file
// information, std::filesystem and the file opens of Qt and the C library all
// come through these names (the 64-bit ones, and the checked ones a build
// with fortified sources calls, included).
extern "C" {

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* into) {
  note(path);
  return int(::syscall(SYS_statx, dirfd, path, flags, mask, into));
}

int stat(const char* path, struct stat* into) { return statAt(AT_FDCWD, path, into, 0); }
int stat64(const char* path, struct stat64* into) { return statAt(AT_FDCWD, path, into, 0); }
int lstat(const char* path, struct stat* into) { return statAt(AT_FDCWD, path, into, AT_SYMLINK_NOFOLLOW); }
int lstat64(const char* path, struct stat64* into) { return statAt(AT_FDCWD, path, into, AT_SYMLINK_NOFOLLOW); }
int fstatat(int dirfd, const char* path, struct stat* into, int flags) { return statAt(dirfd, path, into, flags); }
int fstatat64(int dirfd, const char* path, struct stat64* into, int flags) { return statAt(dirfd, path, into, flags); }

int access(const char* path, int mode) {
  note(path);
  return int(::syscall(SYS_faccessat, AT_FDCWD, path, mode));
}
int faccessat(int dirfd, const char* path, int mode, int flags) {
  note(path);
  if (flags == 0) return int(::syscall(SYS_faccessat, dirfd, path, mode));
  static const auto next = reinterpret_cast<int (*)(int, const char*, int, int)>(::dlsym(RTLD_NEXT, "faccessat"));
  return next(dirfd, path, mode, flags);
}

#define STICKORA_OPEN_AT(name)                                  \
  int name(int dirfd, const char* path, int flags, ...) {       \
    mode_t mode = 0;                                            \
    if (takesMode(flags)) {                                     \
      va_list args;                                             \
      va_start(args, flags);                                    \
      mode = static_cast<mode_t>(va_arg(args, int));            \
      va_end(args);                                             \
    }                                                           \
    return openAt(dirfd, path, flags, mode);                    \
  }
#define STICKORA_OPEN(name)                                     \
  int name(const char* path, int flags, ...) {                  \
    mode_t mode = 0;                                            \
    if (takesMode(flags)) {                                     \
      va_list args;                                             \
      va_start(args, flags);                                    \
      mode = static_cast<mode_t>(va_arg(args, int));            \
      va_end(args);                                             \
    }                                                           \
    return openAt(AT_FDCWD, path, flags, mode);                 \
  }
STICKORA_OPEN(open)
STICKORA_OPEN(open64)
STICKORA_OPEN_AT(openat)
STICKORA_OPEN_AT(openat64)
#undef STICKORA_OPEN
#undef STICKORA_OPEN_AT
int __open_2(const char* path, int flags) { return openAt(AT_FDCWD, path, flags, 0); }
int __open64_2(const char* path, int flags) { return openAt(AT_FDCWD, path, flags, 0); }
int __openat_2(int dirfd, const char* path, int flags) { return openAt(dirfd, path, flags, 0); }
int __openat64_2(int dirfd, const char* path, int flags) { return openAt(dirfd, path, flags, 0); }

// The C library opens a stream's file within itself, out of reach of open above.
FILE* fopen(const char* path, const char* mode) {
  note(path);
  static const auto next = reinterpret_cast<FILE* (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "fopen"));
  return next(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
  note(path);
  static const auto next = reinterpret_cast<FILE* (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "fopen64"));
  return next(path, mode);
}

// A folder's listing, its making, a move, a path made whole and the space
// left: each asks the share as much as a look does.
DIR* opendir(const char* path) {
  note(path);
  static const auto real = next<DIR* (*)(const char*)>("opendir");
  return real(path);
}
int mkdir(const char* path, mode_t mode) {
  note(path);
  return int(::syscall(SYS_mkdirat, AT_FDCWD, path, mode));
}
int mkdirat(int dirfd, const char* path, mode_t mode) {
  note(path);
  return int(::syscall(SYS_mkdirat, dirfd, path, mode));
}
int rename(const char* from, const char* to) {
  note(from);
  note(to);
  return int(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}
int renameat(int fromDir, const char* from, int toDir, const char* to) {
  note(from);
  note(to);
  return int(::syscall(SYS_renameat2, fromDir, from, toDir, to, 0));
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  note(from);
  note(to);
  return int(::syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}
char* realpath(const char* path, char* resolved) {
  note(path);
  static const auto real = next<char* (*)(const char*, char*)>("realpath");
  return real(path, resolved);
}
char* __realpath_chk(const char* path, char* resolved, size_t) {
  note(path);
  static const auto real = next<char* (*)(const char*, char*)>("realpath");
  return real(path, resolved);
}
int statfs(const char* path, struct statfs* into) {
  note(path);
  return int(::syscall(SYS_statfs, path, into));
}
int statfs64(const char* path, struct statfs64* into) {
  note(path);
  return int(::syscall(SYS_statfs, path, into));
}
int statvfs(const char* path, struct statvfs* into) {
  note(path);
  static const auto real = next<int (*)(const char*, struct statvfs*)>("statvfs");
  return real(path, into);
}
int statvfs64(const char* path, struct statvfs64* into) {
  note(path);
  static const auto real = next<int (*)(const char*, struct statvfs64*)>("statvfs64");
  return real(path, into);
}

}  // extern "C"

// A wait of the window's thread for work on a pool's threads: the window
// stands still for as long as the work takes, a file's silence included.
bool QThreadPool::waitForDone(int msecs) {
  if (gCounting && msecs != 0 && ::gettid() == ::getpid() && activeThreadCount() > 0) ++gWaitsForWork;
  static const auto real = next<bool (*)(QThreadPool*, int)>("_ZN11QThreadPool11waitForDoneEi");
  return real(this, msecs);
}

namespace testutil {

WindowThreadStats::WindowThreadStats(std::string pathFragment) {
  gFragment = std::move(pathFragment);
  gCount = 0;
  gWaitsForWork = 0;
  gCounting = true;
}

WindowThreadStats::~WindowThreadStats() { stop(); }

void WindowThreadStats::stop() { gCounting = false; }

int WindowThreadStats::count() const { return gCount.load(); }

int WindowThreadStats::waitsForWork() const { return gWaitsForWork.load(); }

void setFileLookHook(void (*hook)(const char* path)) { gLookHook = hook; }

void setFileOpenHook(void (*hook)(const char* path, int fd)) { gOpenHook = hook; }

}  // namespace testutil
