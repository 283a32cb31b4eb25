// Time for the print workflow's waits and delayed work (job polling, the
// preparer's debounce, the clean-up 300 s after a print), replaceable so that
// tests can move time by hand instead of waiting.
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class PrintClock {
 public:
  // A pending single-shot timer; destroying it cancels the timer.
  class Timer {
   public:
    virtual ~Timer() = default;
  };

  virtual ~PrintClock() = default;

  // Milliseconds on a clock that never goes back.
  virtual qint64 nowMs() const = 0;
  // Calls `fire` once on the UI thread after `delayMs`, unless the timer was
  // destroyed first.
  virtual std::unique_ptr<Timer> singleShot(qint64 delayMs, std::function<void()> fire) = 0;

  // Completes after `delayMs` on this clock.
  QCoro::Task<void> sleep(qint64 delayMs);

  // Qt timers and the monotonic system clock.
  static std::shared_ptr<PrintClock> system();
};

// Gives the event loop one turn before going on.
QCoro::Task<void> yieldToEventLoop();
