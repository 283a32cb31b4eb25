#include "base/futures/on_finished.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

#include "base/crash_stack.h"
#include "tests/support/test_util.h"

namespace {

// Qt's own continuation, attached while a worker finishes its future, ran
// twice now and then and crashed the window's thread the second time. The
// handler here is attached at every moment of a worker's end, many times.
TEST(OnFinished, AHandlerAttachedWhileTheWorkerFinishesRunsOnceEachTime) {
  QThreadPool pool;
  pool.setMaxThreadCount(4);
  QObject context;
  std::atomic<int> spin{0};
  constexpr int kRounds = 100000;
  int handled = 0;
  int wrong = 0;
  for (int i = 0; i < kRounds; ++i) {
    const QFuture<int> working = QtConcurrent::run(&pool, [i, &spin] {
      for (int k = 0; k < 50; ++k) spin.fetch_add(1, std::memory_order_relaxed);
      return i;
    });
    // Lands before, during and after the worker's end.
    for (int k = 0; k < i % 200; ++k) spin.fetch_add(1, std::memory_order_relaxed);
    base::onFinished(working, &context, [&handled, &wrong, i](const QFuture<int>& done) {
      ++handled;
      if (done.result() != i) ++wrong;
    });
    if (i % 500 == 0) QCoreApplication::processEvents();
  }
  EXPECT_TRUE(testutil::waitUntil([&] { return handled >= kRounds; }, testutil::kRealWorkMs));
  testutil::pump(50);
  EXPECT_EQ(handled, kRounds);
  EXPECT_EQ(wrong, 0);
}

// The chained future still ends, with a default result an awaiter can read.
TEST(OnFinished, NothingRunsOnceTheContextIsGoneAndTheChainedFutureEndsWithADefault) {
  QThreadPool pool;
  auto release = std::make_shared<QAtomicInt>(0);
  const QFuture<int> working = QtConcurrent::run(&pool, [release] {
    while (release->loadAcquire() == 0) QThread::msleep(1);
    return 7;
  });
  bool ran = false;
  auto context = std::make_unique<QObject>();
  const QFuture<int> chained = base::thenOn(working, context.get(), [&ran](const QFuture<int>& done) {
    ran = true;
    return done.result() + 1;
  });
  context.reset();
  release->storeRelease(1);
  pool.waitForDone();
  testutil::pump(50);
  EXPECT_FALSE(ran);
  ASSERT_TRUE(chained.isFinished());
  ASSERT_EQ(chained.resultCount(), 1);
  EXPECT_EQ(chained.result(), 0);
}

TEST(OnFinished, TheChainedFutureCarriesTheHandlersResult) {
  QThreadPool pool;
  QObject context;
  const QFuture<int> chained =
      base::thenOn(QtConcurrent::run(&pool, [] { return 20; }), &context,
                   [](const QFuture<int>& done) { return done.result() + 1; });
  ASSERT_TRUE(testutil::waitUntil([&] { return chained.isFinished(); }));
  EXPECT_EQ(chained.result(), 21);
}

const testutil::ChildTask kCrash("crash", [](const testutil::ChildArgs& args) {
  base::writeStackOnCrash();
  std::raise(args.at(0) == "abort" ? SIGABRT : SIGSEGV);
  return 0;
});

TEST(CrashStack, ACrashWritesItsSignalAndStackToTheLog) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer reports crashes itself";
#endif
  for (const std::string kind : {"segv", "abort"}) {
    SCOPED_TRACE(kind);
    const auto [program, arguments] = testutil::childTaskCommand("crash", {kind});
    QProcess child;
    child.start(program, arguments);
    ASSERT_TRUE(child.waitForFinished(testutil::kRealWorkMs));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    const QString log = QString::fromUtf8(child.readAllStandardError());
    EXPECT_TRUE(log.contains(kind == "segv" ? QStringLiteral("*** FATAL: SIGSEGV") : QStringLiteral("*** FATAL: SIGABRT")))
        << log.toStdString();
    // Frames name the binary they lie in, with their offsets.
    EXPECT_TRUE(log.contains(QStringLiteral("base_tests("))) << log.toStdString();
  }
}

}  // namespace
