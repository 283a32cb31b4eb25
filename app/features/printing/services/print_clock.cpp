#include "app/features/printing/services/print_clock.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <limits>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

namespace {

class QtTimer : public PrintClock::Timer {
 public:
  QtTimer(qint64 delayMs, std::function<void()> fire) : timer_(new QTimer) {
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, timer_, std::move(fire));
    timer_->start(static_cast<int>(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max())));
  }
  ~QtTimer() override {
    // Possibly destroyed from its own timeout: the QTimer goes later.
    if (timer_) {
      timer_->stop();
      timer_->deleteLater();
    }
  }

 private:
  QPointer<QTimer> timer_;
};

class SystemPrintClock : public PrintClock {
 public:
  SystemPrintClock() { elapsed_.start(); }
  qint64 nowMs() const override { return elapsed_.elapsed(); }
  std::unique_ptr<Timer> singleShot(qint64 delayMs, std::function<void()> fire) override {
    return std::make_unique<QtTimer>(delayMs, std::move(fire));
  }

 private:
  QElapsedTimer elapsed_;
};

}  // namespace

QCoro::Task<void> PrintClock::sleep(qint64 delayMs) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> done = promise->future();
  std::function<void()> fire = [promise] { promise->finish(); };
  const std::unique_ptr<Timer> timer = singleShot(delayMs, std::move(fire));
  co_await done;
}

std::shared_ptr<PrintClock> PrintClock::system() { return std::make_shared<SystemPrintClock>(); }

QCoro::Task<void> yieldToEventLoop() {
  auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
  co_await turn;
}
