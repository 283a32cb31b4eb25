#include "host/shutdown.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <iostream>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "host/single_instance.h"

namespace host {
namespace {

int gSignalFd[2] = {-1, -1};

void onTerminateSignal(int) {
  const char c = 1;
  [[maybe_unused]] auto n = ::write(gSignalFd[0], &c, 1);
}

}  // namespace

void closeOnTerminateSignals(QWidget* window) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFd) != 0) return;
  auto* notifier = new QSocketNotifier(gSignalFd[1], QSocketNotifier::Read, window);
  QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
    char c;
    [[maybe_unused]] auto n = ::read(gSignalFd[1], &c, 1);
    window->close();
  });
  struct sigaction sa {};
  sa.sa_handler = onTerminateSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

int runUntilClosed(SingleInstance* instance, std::chrono::milliseconds limit) {
  // The preferences are written as the loop ends (aboutToQuit).
  const int code = QApplication::exec() == 0 ? 0 : 1;
  // What is stored was written as the loop ended, and what follows may wait
  // on a file that never answers: the next start need not wait for that.
  if (instance) instance->release();
  // A worker stuck reading a file that never answers (a pipe, a share that
  // went away) or waiting on a print server that accepted and fell silent
  // would hold its pool's destructor for ever, and with it the profile's
  // lock. Nothing it could still deliver is wanted now: what is left gets
  // `limit`, then the process ends without it (the next start takes over the
  // lock of an ended copy).
  const std::string line = "WARNING: the shut-down still waits for work stuck in a file or the print system after " +
                           std::to_string(limit.count()) + " ms; ending without it\n";
  try {
    std::thread([limit, code, line] {
      std::this_thread::sleep_for(limit);
      // No stream: a thread stuck while writing one may hold its lock.
      [[maybe_unused]] const auto n = ::write(STDERR_FILENO, line.data(), line.size());
      ::_exit(code);
    }).detach();
  } catch (const std::system_error& e) {
    std::cerr << "WARNING: no thread to bound the shut-down: " << e.what() << std::endl;
  }
  return code;
}

}  // namespace host
