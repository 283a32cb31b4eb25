// Small helpers shared by the test suites.
#pragma once

#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace testutil {

// The limit for waits on real work (pages rendered, a child process, a CUPS
// job): the longest such step takes about a minute on a loaded 2-core
// machine, so this makes a slow machine slower, never red, while a hang still
// fails well inside the test's own time limit.
inline constexpr int kRealWorkMs = 4 * 60 * 1000;

// /proc/self/status's figure `field` ("VmRSS", "VmHWM") in KiB; -1 when unread.
long statusKiB(const char* field);

// Starts the process's peak resident memory ("VmHWM") again from its
// resident memory now; false when it cannot.
bool restartPeakMemory();

// Runs the Qt event loop until `done` holds or `timeoutMs` passed; returns `done()`.
// Give a short limit only to a wait that checks something does not happen.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = kRealWorkMs);

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// Sets the process's file-creation mask for the life of the object.
class ScopedUmask {
 public:
  explicit ScopedUmask(unsigned mask);
  ~ScopedUmask();

 private:
  unsigned old_;
};

// Lets no file of this process grow beyond `bytes` for the life of the
// object, as a full disk would (writes past it fail; SIGXFSZ is ignored
// meanwhile). Pipes and the terminal are not affected.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(std::uintmax_t bytes);
  ~ScopedFileSizeLimit();

 private:
  std::uintmax_t oldSoft_;
  void (*oldHandler_)(int);
};

// Work a test runs in a process of its own: the test binary started again
// for that work alone, never a fork of the test (a fork of a process with
// threads may hang in the child on a lock another thread held). The child
// has its own QApplication; it shares nothing else with the test, so what it
// needs comes as texts.
//
//   const testutil::ChildTask kWrite("write-big", [](const testutil::ChildArgs& args) { ... return 0; });
//   EXPECT_EQ(testutil::runChild("write-big", {path}, {.fileSizeLimit = 10}), 0);
using ChildArgs = std::vector<std::string>;
class ChildTask {
 public:
  // Registers `work` under `name`; a static object in the test's file.
  ChildTask(const char* name, std::function<int(const ChildArgs&)> work);
};

struct ChildOptions {
  // No file of the child grows beyond this, as on a full disk (writes past
  // it fail; SIGXFSZ is ignored).
  std::optional<std::uintmax_t> fileSizeLimit;
};

// Runs the task `name` in a new process and returns its exit code (-1 when it
// did not end normally, or could not start).
int runChild(const std::string& name, const ChildArgs& args, const ChildOptions& options = {});

// The program and arguments that start the task `name` in a new process, for
// a test that drives the child itself (its output, signals, its end).
std::pair<QString, QStringList> childTaskCommand(const std::string& name, const ChildArgs& args);

// For main: when this process was started for a task, runs it and returns
// its exit code.
std::optional<int> runChildTaskIfAsked(int argc, char** argv);

// The run tags (base/run_owner.h) of a process that runs for the life of the
// object, of one that has ended, and of one killed and not yet collected by
// its parent (as a start right after a kill finds it).
class OtherRuns {
 public:
  OtherRuns();
  ~OtherRuns();
  std::string living;
  std::string ended;
  std::string killed;

 private:
  int child_ = -1;
  int killed_ = -1;
};

// The permission bits of a file or folder (-1 when it cannot be read).
int permissionBits(const std::string& path);

// Runs the Qt event loop for `ms` milliseconds.
void pump(int ms);

// Turns the mouse wheel by `angleY` eighths of a degree (120 is one notch, positive
// away from the operator) over `target` at `pos`, delivered as the application
// delivers a wheel of the window system: the first widget from `target` up
// whose focus policy takes focus from the wheel gets the focus, then the event
// goes to `target` and on to each parent in turn while it is ignored.
void turnWheel(QWidget* target, QPoint pos, int angleY);

// Saves `widget` as <build>/screenshots/<name>.png, after its pending layout
// work, so that it can be looked at; returns the file's path.
QString saveScreenshot(QWidget* widget, const QString& name);

std::filesystem::path binDir();
std::filesystem::path sourceDir();

}  // namespace testutil
