/*
 * Helpers that drive the event loop, fake wheel input, change process-wide settings and run child
 * processes. The Scoped classes set a value in the constructor and put the old one back in the
 * destructor, so nested ones must end in reverse order. runChild() starts this same binary with a
 * task flag; in the child, runChildTaskIfAsked() looks the name up in the map that ChildTask
 * constructors fill and returns the task's result as the exit code. A task must therefore be
 * registered before main() asks.
 */
#include "tests/support/test_util.h"

#include "base/run_owner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <cstdlib>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <spawn.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testutil {

// The condition is tested before the time, so one that already holds returns true without handling
// events.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

// Reads a line such as "VmHWM:   1234 kB": the colon keeps a longer field name from matching, and
// the first word after it is the number. Gives -1 when the file or field is absent.
long statusKiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QByteArray prefix = QByteArray(field) + ':';
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ')[0].toLong();
  return -1;
}

bool restartPeakMemory() {
  // Writing 5 to clear_refs resets the peak.
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void pump(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void turnWheel(QWidget* target, QPoint pos, int angleY) {
  QPoint at = pos;
  for (QWidget* w = target; w; w = w->parentWidget()) {
    // WheelFocus is several bits that include those of StrongFocus, so a plain non-zero test would
    // also match widgets that take focus only by click or Tab.
    if (w->isEnabled() && w->rect().contains(at) && (w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
      w->setFocus(Qt::MouseFocusReason);
      break;
    }
    if (w->isWindow() || w->hasFocus()) break;
    // Moves the point into the parent's coordinates: (3, 4) in a child placed at (10, 5) becomes
    // (13, 9).
    at += w->pos();
  }
  const QPointF global = target->mapToGlobal(QPointF(pos));
  at = pos;
  // Offers the turn to the target and then to its parents until one accepts it, with a fresh event
  // each time because the local position differs.
  for (QWidget* w = target; w; w = w->parentWidget()) {
    QWheelEvent event(at, global, QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &event);
    if (event.isAccepted() || w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation)) break;
    at += w->pos();
  }
}

QString saveScreenshot(QWidget* widget, const QString& name) {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  const auto dir = binDir().parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  const QString path = QString::fromStdString((dir / (name.toStdString() + ".png")).string());
  widget->grab().save(path);
  return path;
}

// Whether the variable was set is kept apart from its value, so an empty one comes back empty and
// an unset one is removed again.
ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedUmask::ScopedUmask(unsigned mask) : old_(::umask(mask)) {}
ScopedUmask::~ScopedUmask() { ::umask(old_); }

// With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the process.
ScopedFileSizeLimit::ScopedFileSizeLimit(std::uintmax_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  oldSoft_ = limit.rlim_cur;
  // Only the soft limit is lowered; an unprivileged process could not raise the hard one again in
  // the destructor.
  limit.rlim_cur = std::min<rlim_t>(bytes, limit.rlim_max);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = oldSoft_;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldHandler_);
}

namespace {

constexpr char kTaskFlag[] = "--child-task=";
constexpr char kLimitFlag[] = "--child-file-size-limit=";

// A static inside the function exists from its first use, so ChildTask objects in other source
// files can register in whatever order they are initialised.
std::map<std::string, std::function<int(const ChildArgs&)>>& childTasks() {
  static std::map<std::string, std::function<int(const ChildArgs&)>> tasks;
  return tasks;
}

pid_t spawn(std::vector<std::string> argv, const char* program) {
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  pid_t pid = -1;
  // Brings out what this process has buffered before the child prints anything.
  std::fflush(nullptr);
  if (::posix_spawnp(&pid, program, nullptr, nullptr, pointers.data(), environ) != 0) return -1;
  return pid;
}

// Gives the exit code, or -1 when a signal ended the child. An interrupted wait is taken up again.
int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ChildTask::ChildTask(const char* name, std::function<int(const ChildArgs&)> work) {
  childTasks()[name] = std::move(work);
}

// The argument order is what runChildTaskIfAsked() parses: task flag, optional limit, "--", then
// the task's own arguments.
int runChild(const std::string& name, const ChildArgs& args, const ChildOptions& options) {
  std::vector<std::string> argv = {"/proc/self/exe", kTaskFlag + name};
  if (options.fileSizeLimit) argv.push_back(kLimitFlag + std::to_string(*options.fileSizeLimit));
  argv.push_back("--");
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t child = spawn(argv, "/proc/self/exe");
  return child < 0 ? -1 : waitFor(child);
}

std::pair<QString, QStringList> childTaskCommand(const std::string& name, const ChildArgs& args) {
  QStringList arguments{QString::fromStdString(kTaskFlag + name), QStringLiteral("--")};
  for (const std::string& arg : args) arguments << QString::fromStdString(arg);
  return {QCoreApplication::applicationFilePath(), arguments};
}

std::optional<int> runChildTaskIfAsked(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]).substr(0, sizeof kTaskFlag - 1) != kTaskFlag) return std::nullopt;
  const auto task = childTasks().find(argv[1] + sizeof kTaskFlag - 1);
  // An unknown task still returns a code, so the child does not go on to run the tests.
  if (task == childTasks().end()) return 126;
  int next = 2;
  // Lives until the function returns, so the limit also holds for the final flush.
  std::optional<ScopedFileSizeLimit> limit;
  if (next < argc && std::string_view(argv[next]).substr(0, sizeof kLimitFlag - 1) == kLimitFlag)
    limit.emplace(std::stoull(argv[next++] + sizeof kLimitFlag - 1));
  if (next < argc && std::string_view(argv[next]) == "--") ++next;
  const int result = task->second(ChildArgs(argv + next, argv + argc));
  std::fflush(nullptr);
  return result;
}

// Sets up three processes: one running, one ended and collected, and one killed but not collected.
// Each tag is read while its process is still alive.
OtherRuns::OtherRuns() {
  child_ = spawn({"sleep", "600"}, "sleep");
  if (child_ > 0) living = base::runTagOf(child_).value_or("");
  if (const pid_t gone = spawn({"sleep", "600"}, "sleep"); gone > 0) {
    ended = base::runTagOf(gone).value_or("");
    ::kill(gone, SIGKILL);
    waitFor(gone);
  }
  killed_ = spawn({"sleep", "600"}, "sleep");
  if (killed_ > 0) {
    killed = base::runTagOf(killed_).value_or("");
    ::kill(killed_, SIGKILL);
    // Gone but for its entry, which its parent has not collected.
    siginfo_t info{};
    ::waitid(P_PID, id_t(killed_), &info, WEXITED | WNOWAIT);
  }
}

OtherRuns::~OtherRuns() {
  // Collects the entry that WNOWAIT left in place.
  if (killed_ > 0) waitFor(killed_);
  if (child_ <= 0) return;
  ::kill(child_, SIGKILL);
  waitFor(child_);
}

int permissionBits(const std::string& path) {
  struct stat st {};
  // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes
  // 0644.
  return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

std::filesystem::path binDir() { return STICKORA_BIN_DIR; }
std::filesystem::path sourceDir() { return STICKORA_SOURCE_DIR; }

}  // namespace testutil
