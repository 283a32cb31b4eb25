// Code that runs on an object's thread once a future has finished.
//
// Qt's own continuations (QFuture::then) are not used: in Qt 6.4 a
// continuation attached while another thread finishes the future runs twice,
// and its second run starts a promise that has already gone (a crash in
// QFutureInterfaceBase::reportStarted on the context's thread). A watcher
// hears of the end through its own events, once.
//
//   base::onFinished(future, this, [this](const QFuture<QImage>& done) { show(done); });
//   QFuture<bool> saved = base::thenOn(writing, this, [](const QFuture<Outcome>& done) { return ...; });
//
// Called on the thread of `context`. Nothing runs once `context` is gone; the
// future thenOn returns then ends with a default-made result, so that an
// awaiter that reads its result finds one.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThread>
#include <memory>
#include <type_traits>
#include <utility>

namespace base {

template <typename T, typename Handler>
void onFinished(const QFuture<T>& future, QObject* context, Handler handler) {
  Q_ASSERT(context && context->thread() == QThread::currentThread());
  // Not a child of `context`: the handler may delete `context`.
  auto* watcher = new QFutureWatcher<T>();
  QObject::connect(context, &QObject::destroyed, watcher, &QObject::deleteLater);
  QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                   [watcher, handler = std::move(handler)]() mutable {
                     watcher->deleteLater();
                     handler(watcher->future());
                   });
  watcher->setFuture(future);
}

namespace detail {
// A promise that, dropped unanswered, ends with a default result.
template <typename R>
struct Answer {
  QPromise<R> promise;
  Answer() { promise.start(); }
  ~Answer() {
    if (promise.future().isFinished()) return;
    if constexpr (!std::is_void_v<R>) promise.addResult(R{});
    promise.finish();
  }
};
}  // namespace detail

// The handler's result as a future of its own.
template <typename T, typename Handler, typename R = std::invoke_result_t<Handler&, const QFuture<T>&>>
QFuture<R> thenOn(const QFuture<T>& future, QObject* context, Handler handler) {
  auto answer = std::make_shared<detail::Answer<R>>();
  QFuture<R> next = answer->promise.future();
  onFinished(future, context, [answer, handler = std::move(handler)](const QFuture<T>& done) mutable {
    if constexpr (std::is_void_v<R>) {
      handler(done);
    } else {
      answer->promise.addResult(handler(done));
    }
    answer->promise.finish();
  });
  return next;
}

}  // namespace base
