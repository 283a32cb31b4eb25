// Waits for a task for at most a given time: the caller goes on when the time
// is up, the task runs on to its end and its late result is dropped.
//
//   auto job = service.slowWork(...);
//   std::optional<Result> r = co_await awaitWithin(std::move(job), std::chrono::seconds(15));
#pragma once

#include <QObject>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace await_within_detail {

// Tells the waiting side that the task has finished.
class Finished : public QObject {
  Q_OBJECT
 signals:
  void finished();
};

template <class T>
struct Outcome {
  std::optional<T> value;
  bool done = false;
  Finished signal;
};

template <class T>
QCoro::Task<void> runToEnd(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
  try {
    T value = co_await task;
    outcome->value = std::move(value);
  } catch (...) {
    // A failed task counts as no result.
  }
  outcome->done = true;
  emit outcome->signal.finished();
}

}  // namespace await_within_detail

// The task's result, or nullopt when it threw or took longer than `limit`.
template <class T>
QCoro::Task<std::optional<T>> awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds limit) {
  auto outcome = std::make_shared<await_within_detail::Outcome<T>>();
  // Started here and left running when the wait ends first; the outcome stays
  // alive with it, so a late result has somewhere to go.
  QCoro::Task<void> running = await_within_detail::runToEnd(std::move(task), outcome);
  if (!outcome->done) {
    auto wait = qCoro(&outcome->signal, &await_within_detail::Finished::finished, limit);
    co_await wait;
  }
  if (!outcome->done) co_return std::nullopt;
  co_return std::move(outcome->value);
}
