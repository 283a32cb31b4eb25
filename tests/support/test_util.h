// Small helpers shared by the test suites.
#pragma once

#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class QWidget;

namespace testutil {

// Runs the Qt event loop until `done` holds or `timeoutMs` passed; returns `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// The limit for waits on real work (pages rendered, a child process, a CUPS
// job): the longest such step takes about a minute on a loaded 2-core
// machine, so this makes a slow machine slower, never red, while a hang still
// fails well inside the test's own time limit.
inline constexpr int kRealWorkMs = 4 * 60 * 1000;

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

// Runs `body` in a child process whose files cannot grow beyond `bytes` and
// returns its result (-1 when the child did not end normally). The child
// ends with _exit: nothing it made is torn down.
int runWithFileSizeLimit(std::uintmax_t bytes, const std::function<int()>& body);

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
