/*
 * Schedules delayed calls on Qt timers and lets coroutines wait for them. A timer lives as long as
 * its handle, so whoever calls singleShot must keep the result. Clock::sleep and SingleShot both
 * build on singleShot, and so follow a replacement clock without code of their own.
 */
#include "app/core/services/clock.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <qcoro/qcorofuture.h>

#include "app/core/services/service_locator.h"

namespace {

class QtTimer : public Clock::Timer {
 public:
  QtTimer(qint64 delayMs, std::function<void()> fire) : timer_(new QTimer) {
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, timer_, std::move(fire));
    // QTimer takes an int here: a negative delay becomes 0, and one above 2147483647 ms (about
    // 24.8 days) is cut to that.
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

class SystemClock : public Clock {
 public:
  SystemClock() { elapsed_.start(); }
  qint64 nowMs() const override { return elapsed_.elapsed(); }
  std::unique_ptr<Timer> singleShot(qint64 delayMs, std::function<void()> fire) override {
    return std::make_unique<QtTimer>(delayMs, std::move(fire));
  }

 private:
  QElapsedTimer elapsed_;
};

}  // namespace

QCoro::Task<void> Clock::sleep(qint64 delayMs) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> done = promise->future();
  // The promise is shared because std::function needs a copyable callable and QPromise can only be
  // moved.
  std::function<void()> fire = [promise] { promise->finish(); };
  // Held across the wait below; letting it go earlier would cancel the timer and `done` would not
  // finish.
  const std::unique_ptr<Timer> timer = singleShot(delayMs, std::move(fire));
  co_await done;
}

// Each call makes a new clock that counts from its own creation, so nowMs values of two of them do
// not compare.
std::shared_ptr<Clock> Clock::system() { return std::make_shared<SystemClock>(); }

std::shared_ptr<Clock> Clock::app() {
  if (const auto* registered = ServiceLocator::tryGet<AppClock>(); registered && registered->clock)
    return registered->clock;
  return system();
}

void SingleShot::start(qint64 delayMs, std::function<void()> fire) {
  // Cancels the previous timer before the next is scheduled, so an earlier `fire` cannot run
  // alongside the new one.
  pending_.reset();
  // The timer is let go before `fire` runs, so `fire` may start it again.
  pending_ = clock_->singleShot(delayMs, [this, fire = std::move(fire)] {
    const std::unique_ptr<Clock::Timer> done = std::move(pending_);
    fire();
  });
}
