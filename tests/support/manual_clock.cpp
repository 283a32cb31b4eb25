/*
 * Keeps a clock that is a plain counter and runs timers against it. singleShot() puts an entry on
 * a list and returns a timer whose destruction marks that entry cancelled. advance() fires entries
 * in due order, and short delays are also posted to Qt's event loop. Both routes end in
 * fireEntry(), which takes the entry off the list before calling it, so it fires at most once.
 */
#include "tests/support/manual_clock.h"

#include <QTimer>
#include <algorithm>

#include "app/core/services/service_locator.h"

namespace testutil {

class ManualClock::ManualTimer : public Clock::Timer {
 public:
  explicit ManualTimer(std::weak_ptr<Entry> entry) : entry_(std::move(entry)) {}
  ~ManualTimer() override {
    if (auto entry = entry_.lock()) entry->cancelled = true;
  }

 private:
  std::weak_ptr<Entry> entry_;
};

ManualClock::ManualClock(qint64 autoFireBelowMs) : autoFireBelowMs_(autoFireBelowMs) {}

// Callbacks already posted to Qt hold a raw `this`; they read this flag before touching it.
ManualClock::~ManualClock() { *alive_ = false; }

std::unique_ptr<Clock::Timer> ManualClock::singleShot(qint64 delayMs, std::function<void()> fire) {
  auto entry = std::make_shared<Entry>();
  entry->due = now_ + std::max<qint64>(0, delayMs);
  entry->fire = std::move(fire);
  entries_.push_back(entry);
  if (delayMs < autoFireBelowMs_) {
    std::weak_ptr<Entry> weak = entry;
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, [this, weak, alive] {
      const auto entry = weak.lock();
      if (entry && alive.lock() && *alive.lock()) fireEntry(entry);
    });
  }
  return std::make_unique<ManualTimer>(entry);
}

void ManualClock::fireEntry(std::shared_ptr<Entry> entry) {
  const auto it = std::find(entries_.begin(), entries_.end(), entry);
  if (it == entries_.end()) return;  // fired already
  entries_.erase(it);
  if (entry->cancelled) return;
  now_ = std::max(now_, entry->due);
  // A copy: the callback may destroy the timer that holds it.
  const std::function<void()> fire = entry->fire;
  fire();
}

void ManualClock::advance(qint64 ms) {
  const qint64 target = now_ + ms;
  // Searched afresh each pass, since a callback may add or cancel timers: advance(100) over a 40
  // ms timer that starts another of 40 ms fires both, at 40 and 80, then stops at 100.
  for (;;) {
    std::erase_if(entries_, [](const auto& e) { return e->cancelled; });
    auto next = std::min_element(entries_.begin(), entries_.end(),
                                 [](const auto& a, const auto& b) { return a->due < b->due; });
    if (next == entries_.end() || (*next)->due > target) break;
    fireEntry(*next);
  }
  now_ = std::max(now_, target);
}

int ManualClock::pendingTimers() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->cancelled; }));
}

std::shared_ptr<ManualClock> ManualClock::installForApp() {
  auto clock = std::make_shared<ManualClock>();
  ServiceLocator::registerSingleton(std::make_unique<AppClock>(AppClock{clock}));
  return clock;
}

}  // namespace testutil
