// Time for work that waits on purpose (debounces, the single-tap delay, job
// polling, delayed clean-ups): read and scheduled through one replaceable
// source, so tests move time by hand instead of sleeping.
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class Clock {
 public:
  // A pending single-shot timer; destroying it cancels the timer.
  class Timer {
   public:
    virtual ~Timer() = default;
  };

  virtual ~Clock() = default;

  // Milliseconds on a clock that never goes back.
  virtual qint64 nowMs() const = 0;
  // Calls `fire` once on the UI thread after `delayMs`, unless the timer was
  // destroyed first.
  virtual std::unique_ptr<Timer> singleShot(qint64 delayMs, std::function<void()> fire) = 0;

  // Completes after `delayMs` on this clock.
  QCoro::Task<void> sleep(qint64 delayMs);

  // Qt timers and the monotonic system clock.
  static std::shared_ptr<Clock> system();
  // The clock the application's widgets use: the one registered as an
  // AppClock service (tests register one they drive), else the system clock.
  static std::shared_ptr<Clock> app();
};

// The service that replaces the application's clock.
struct AppClock {
  std::shared_ptr<Clock> clock;
};

// Owns at most one pending timer: starting it again replaces the pending one.
class SingleShot {
 public:
  explicit SingleShot(std::shared_ptr<Clock> clock = nullptr) : clock_(clock ? std::move(clock) : Clock::app()) {}

  void start(qint64 delayMs, std::function<void()> fire);
  void stop() { pending_.reset(); }
  bool isActive() const { return pending_ != nullptr; }

 private:
  std::shared_ptr<Clock> clock_;
  std::unique_ptr<Clock::Timer> pending_;
};
