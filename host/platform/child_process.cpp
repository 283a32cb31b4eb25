#include "host/platform/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Reads what is waiting without blocking; false once the pipe reached its end.
bool drain(int fd, std::string& output, std::size_t limit) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      const std::size_t room = output.size() < limit ? limit - output.size() : 0;
      output.append(buf, std::min(room, static_cast<std::size_t>(n)));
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

}  // namespace

ChildOutcome runChild(const ChildRequest& request) {
  ChildOutcome out;
  auto fail = [&](const std::string& why) {
    out.status = ChildOutcome::Status::StartFailed;
    out.error = why;
    return out;
  };

  // Everything the child needs is prepared before fork: between fork and exec
  // only async-signal-safe calls are allowed.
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
  // Reports a failed exec: it closes on a successful one.
  int execPipe[2];
  if (::pipe2(execPipe, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  Fd execRead(execPipe[0]), execWrite(execPipe[1]);
  Fd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (devNull.get() < 0) return fail(std::string("/dev/null: ") + std::strerror(errno));

  const pid_t pid = ::fork();
  if (pid < 0) return fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    ::setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    if (request.niceIncrement > 0) {
      [[maybe_unused]] const int ignored = ::nice(request.niceIncrement);
    }
    if (::dup2(devNull.get(), STDIN_FILENO) < 0 || ::dup2(outWrite.get(), STDOUT_FILENO) < 0 ||
        ::dup2(outWrite.get(), STDERR_FILENO) < 0) {
      const int e = errno;
      [[maybe_unused]] auto n = ::write(execWrite.get(), &e, sizeof e);
      ::_exit(127);
    }
#ifdef SYS_close_range
    // Descriptors of the host that lack close-on-exec must not reach the child.
    ::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
#endif
    ::execv(argv[0], argv.data());
    const int e = errno;
    [[maybe_unused]] auto n = ::write(execWrite.get(), &e, sizeof e);
    ::_exit(127);
  }

  outWrite.reset();
  execWrite.reset();
  devNull.reset();
  int execErrno = 0;
  ssize_t got;
  while ((got = ::read(execRead.get(), &execErrno, sizeof execErrno)) < 0 && errno == EINTR) {
  }
  if (got == static_cast<ssize_t>(sizeof execErrno)) {
    waitBlocking(pid);
    return fail(std::strerror(execErrno));
  }

  ::fcntl(outRead.get(), F_SETFL, ::fcntl(outRead.get(), F_GETFL) | O_NONBLOCK);
  const auto deadline = Clock::now() + request.timeLimit;
  bool pipeOpen = true;
  for (;;) {
    if (pipeOpen) {
      pollfd p{outRead.get(), POLLIN, 0};
      ::poll(&p, 1, 100);
      pipeOpen = drain(outRead.get(), out.output, request.maxOutputBytes);
    } else {
      ::poll(nullptr, 0, 100);
    }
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
    if (stopped || Clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      ::kill(pid, SIGKILL);
      waitBlocking(pid);
      out.status = stopped ? ChildOutcome::Status::Stopped : ChildOutcome::Status::TimedOut;
      break;
    }
  }
  if (pipeOpen) drainUntilEnd(outRead.get(), out.output, request.maxOutputBytes, std::chrono::milliseconds(1000));
  return out;
}

}  // namespace host::platform
