#include "tests/support/test_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <cstdlib>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testutil {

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

void pump(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void turnWheel(QWidget* target, QPoint pos, int angleY) {
  QPoint at = pos;
  for (QWidget* w = target; w; w = w->parentWidget()) {
    if (w->isEnabled() && w->rect().contains(at) && (w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
      w->setFocus(Qt::MouseFocusReason);
      break;
    }
    if (w->isWindow() || w->hasFocus()) break;
    at += w->pos();
  }
  const QPointF global = target->mapToGlobal(QPointF(pos));
  at = pos;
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

ScopedFileSizeLimit::ScopedFileSizeLimit(std::uintmax_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  oldSoft_ = limit.rlim_cur;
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

int runWithFileSizeLimit(std::uintmax_t bytes, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ScopedFileSizeLimit limit(bytes);
    const int result = body();
    std::fflush(nullptr);
    ::_exit(result);
  }
  if (child < 0) return -1;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int permissionBits(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

std::filesystem::path binDir() { return STICKORA_BIN_DIR; }
std::filesystem::path sourceDir() { return STICKORA_SOURCE_DIR; }

}  // namespace testutil
