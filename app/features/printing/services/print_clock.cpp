/*
 * Suspends the calling coroutine on a zero-millisecond timer, so it resumes from the event loop.
 */
#include "app/features/printing/services/print_clock.h"

#include <chrono>
#include <qcoro/qcorotimer.h>

QCoro::Task<void> yieldToEventLoop() {
  auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
  co_await turn;
}
