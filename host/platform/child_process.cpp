#include "host/platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace host::platform {
namespace {

using Clock = std::chrono::steady_clock;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Finds the progress lines in the child's output, all of it, also what is
// read after the kept part is full.
class ProgressLines {
 public:
  explicit ProgressLines(const std::function<bool(std::string_view)>& isProgress) : isProgress_(isProgress) {}

  void feed(const char* data, std::size_t size) {
    for (std::size_t k = 0; k < size; ++k) {
      if (data[k] != '\n') {
        if (head_.size() < kHeadBytes) head_ += data[k];
        continue;
      }
      if (!isProgress_ || isProgress_(head_)) seen_ = true;
      head_.clear();
    }
  }
  // Whether a progress line came since the last call.
  bool takeSeen() { return std::exchange(seen_, false); }

 private:
  static constexpr std::size_t kHeadBytes = 256;
  const std::function<bool(std::string_view)>& isProgress_;
  std::string head_;  // the start of the line being read
  bool seen_ = false;
};

// Reads what is waiting without blocking; false once the pipe reached its end.
bool drain(int fd, std::string& output, std::size_t limit, ProgressLines* lines = nullptr) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      const std::size_t room = output.size() < limit ? limit - output.size() : 0;
      output.append(buf, std::min(room, static_cast<std::size_t>(n)));
      if (lines) lines->feed(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

// Collects what the pipe still holds after the child ended, for at most
// `limit`: a helper the child left behind may keep the pipe open.
void drainUntilEnd(int fd, std::string& output, std::size_t maxBytes, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (drain(fd, output, maxBytes)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) == 0) return;
  }
}

int waitBlocking(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

void describeEnd(int status, ChildOutcome& out) {
  if (WIFEXITED(status)) {
    out.status = ChildOutcome::Status::Exited;
    out.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    out.status = ChildOutcome::Status::Signalled;
    out.signal = WTERMSIG(status);
  }
}

// What the child needs between its start and exec, and what it reports back:
// the child shares this memory, so a failed exec leaves its errno here.
struct Spawn {
  char** argv;
  int input;   // becomes standard input
  int output;  // becomes standard output and error
  int niceIncrement;
  int execErrno = 0;
};

// Runs in the child on its own stack, in the parent's memory: only system
// calls, no allocation, no locks.
int childMain(void* arg) {
  auto* spawn = static_cast<Spawn*>(arg);
  // A handler of the host must never run here, on the host's memory: every
  // caught signal goes back to its default before any is let through.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    if (sig == SIGPIPE || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN)) ::sigaction(sig, &dfl, nullptr);
  }
  ::setpgid(0, 0);
  if (spawn->niceIncrement > 0) {
    [[maybe_unused]] const int ignored = ::nice(spawn->niceIncrement);
  }
  if (::dup2(spawn->input, STDIN_FILENO) >= 0 && ::dup2(spawn->output, STDOUT_FILENO) >= 0 &&
      ::dup2(spawn->output, STDERR_FILENO) >= 0) {
#ifdef SYS_close_range
    // Descriptors of the host that lack close-on-exec must not reach the child.
    ::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
#endif
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(spawn->argv[0], spawn->argv);
  }
  spawn->execErrno = errno ? errno : ENOEXEC;
  ::_exit(127);
}

// Starts childMain with every signal blocked (a handler must not run in the
// child before it reset them) and returns once the child has exec'd or ended.
pid_t startShared(Spawn& spawn) {
  constexpr std::size_t kStack = 256 * 1024;
  void* stack = ::mmap(nullptr, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return -1;
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t pid = ::clone(childMain, static_cast<char*>(stack) + kStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &spawn);
  const int cloneErrno = errno;
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::munmap(stack, kStack);
  errno = cloneErrno;
  return pid;
}

}  // namespace

ChildOutcome runChild(const ChildRequest& request) {
  ChildOutcome out;
  auto fail = [&](const std::string& why) {
    out.status = ChildOutcome::Status::StartFailed;
    out.error = why;
    return out;
  };

  // Everything the child needs is prepared before it starts: until its exec it
  // may only make system calls.
  std::vector<std::string> strings;
  strings.push_back(request.program);
  strings.insert(strings.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  for (auto& s : strings) {
    if (s.find('\0') != std::string::npos) return fail("an argument contains a NUL byte");
    argv.push_back(s.data());
  }
  argv.push_back(nullptr);

  int outPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  Fd outRead(outPipe[0]), outWrite(outPipe[1]);
  Fd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (devNull.get() < 0) return fail(std::string("/dev/null: ") + std::strerror(errno));

  // Started without copying the host: a fork of a process holding hundreds of
  // megabytes of pictures copies its page tables under the memory lock and
  // leaves every page copy-on-write, and the window's thread pays for both in
  // page faults. The child shares the memory until it execs, and this thread
  // waits until then, as posix_spawn does; posix_spawn itself cannot lower the
  // child's priority before its program starts.
  Spawn spawn{argv.data(), devNull.get(), outWrite.get(), request.niceIncrement};
  const pid_t pid = startShared(spawn);
  if (pid < 0) return fail(std::string("clone: ") + std::strerror(errno));
  outWrite.reset();
  devNull.reset();
  if (spawn.execErrno != 0) {
    waitBlocking(pid);
    return fail(std::strerror(spawn.execErrno));
  }

  ::fcntl(outRead.get(), F_SETFL, ::fcntl(outRead.get(), F_GETFL) | O_NONBLOCK);
  const auto now = [&request] { return request.now ? request.now() : Clock::now(); };
  ProgressLines lines(request.isProgress);
  auto lastProgress = now();
  bool pipeOpen = true;
  for (;;) {
    // Read before the output: a line written before this moment is credited
    // to it, so a moving clock never overtakes progress already made.
    const auto at = now();
    if (pipeOpen) {
      pollfd p{outRead.get(), POLLIN, 0};
      ::poll(&p, 1, 100);
      pipeOpen = drain(outRead.get(), out.output, request.maxOutputBytes, &lines);
    } else {
      ::poll(nullptr, 0, 100);
    }
    if (lines.takeSeen()) lastProgress = std::max(lastProgress, at);
    int status = 0;
    const pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      describeEnd(status, out);
      break;
    }
    if (w < 0 && errno != EINTR) {
      out.status = ChildOutcome::Status::Exited;
      out.error = std::string("waitpid: ") + std::strerror(errno);
      break;
    }
    const bool stopped = request.stop && request.stop->load();
    if (stopped || at - lastProgress >= request.stallLimit) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      waitBlocking(pid);
      out.status = stopped ? ChildOutcome::Status::Stopped : ChildOutcome::Status::Stalled;
      break;
    }
  }
  if (pipeOpen) drainUntilEnd(outRead.get(), out.output, request.maxOutputBytes, std::chrono::milliseconds(1000));
  return out;
}

}  // namespace host::platform
