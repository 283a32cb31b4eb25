// Time that moves only when a test says so, for the application's timers.
#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

#include "app/core/services/clock.h"

namespace testutil {

// Timers shorter than `autoFireBelowMs` fire on the next turn of the event
// loop and move the clock to their due time, so short waits (job polling) run
// by themselves while long ones (a debounce, a clean-up delay) wait for
// advance().
class ManualClock : public Clock {
 public:
  explicit ManualClock(qint64 autoFireBelowMs = 0);
  ~ManualClock() override;

  qint64 nowMs() const override { return now_; }
  std::unique_ptr<Timer> singleShot(qint64 delayMs, std::function<void()> fire) override;

  // Moves the clock on, firing the timers that fall due in order.
  void advance(qint64 ms);
  // Timers not yet fired or cancelled.
  int pendingTimers() const;

  // Registers a hand-driven clock as the application's clock for the rest of
  // the test (the service scope removes it) and answers it.
  static std::shared_ptr<ManualClock> installForApp();

 private:
  struct Entry {
    qint64 due = 0;
    std::function<void()> fire;
    bool cancelled = false;
  };
  class ManualTimer;

  // By value: it may be the last holder once taken off the list.
  void fireEntry(std::shared_ptr<Entry> entry);

  qint64 now_ = 1'000'000;
  qint64 autoFireBelowMs_;
  std::vector<std::shared_ptr<Entry>> entries_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace testutil
