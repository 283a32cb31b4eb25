// Lets at most a fixed number of coroutines into a section at once; the
// others wait in arrival order. UI thread only.
//
//   AsyncLimiter limiter(2);
//   auto entering = limiter.acquire();
//   co_await entering;
//   AsyncLimiter::Slot slot(limiter);  // released when the coroutine ends
#pragma once

#include <QFuture>
#include <QPromise>
#include <algorithm>
#include <deque>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

class AsyncLimiter {
 public:
  explicit AsyncLimiter(int count) : free_(std::max(1, count)) {}
  AsyncLimiter(const AsyncLimiter&) = delete;
  AsyncLimiter& operator=(const AsyncLimiter&) = delete;

  // Completes once a slot is held by the caller.
  QCoro::Task<void> acquire() {
    if (free_ > 0) {
      --free_;
      co_return;
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> turn = promise->future();
    waiters_.push_back(std::move(promise));
    co_await turn;  // the slot was handed over by release()
  }

  void release() {
    if (!waiters_.empty()) {
      auto next = std::move(waiters_.front());
      waiters_.pop_front();
      next->finish();
      return;
    }
    ++free_;
  }

  // Holds one acquired slot until destroyed.
  class Slot {
   public:
    explicit Slot(AsyncLimiter& limiter) : limiter_(limiter) {}
    ~Slot() { limiter_.release(); }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

   private:
    AsyncLimiter& limiter_;
  };

 private:
  int free_;
  std::deque<std::shared_ptr<QPromise<void>>> waiters_;
};
