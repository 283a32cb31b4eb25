#include "tests/support/test_util.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <sys/stat.h>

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

int permissionBits(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

std::filesystem::path binDir() { return STICKORA_BIN_DIR; }
std::filesystem::path sourceDir() { return STICKORA_SOURCE_DIR; }

}  // namespace testutil
