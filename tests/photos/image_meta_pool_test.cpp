// The metadata worker pool: size, first-in-first-out dispatch, own threads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include "app/core/services/image_meta_isolate_pool.h"
#include "tests/photos/photo_test_support.h"

// Drives the pool with a job function that records its start and its thread, then waits on a
// semaphore, so the test decides how many jobs may finish and can see which ones start next. The
// start list and thread set are written from worker threads and share one mutex. Replies travel
// back through coroutines into fixed slots, and waitUntil gives them time to arrive.
TEST(ImageMetaIsolatePool, WorkerCount) {
  // The pairs fit processors minus one, held between 2 and 6: 1 processor gives 0 and is raised to
  // 2, 8 give 7 and are cut to 6.
  const std::pair<int, int> cases[] = {{1, 2}, {2, 2}, {3, 2}, {4, 3}, {5, 4}, {7, 6}, {8, 6}, {16, 6}};
  for (auto [processors, workers] : cases) {
    SCOPED_TRACE(processors);
    EXPECT_EQ(ImageMetaIsolatePool::workerCountFor(processors), workers);
  }
  ImageMetaIsolatePool pool(8);
  EXPECT_FALSE(pool.started());  // nothing runs before the first job
  EXPECT_EQ(pool.size(), 0);
}

TEST(ImageMetaIsolatePool, JobsGoOutInSubmissionOrderThreeAtATime) {
  QMutex mutex;
  QList<int> started;
  QSet<QThread*> threads;
  QSemaphore gate;
  ImageMetaIsolatePool pool(4, [&](const QVariantMap& request) {
    const int i = request.value("i").toInt();
    {
      QMutexLocker lock(&mutex);
      started.append(i);
      threads.insert(QThread::currentThread());
    }
    // The mutex is already released here; a job parked with it held would block the other jobs and
    // startedSet().
    gate.acquire();
    if (i == 7) throw std::runtime_error("a job that fails");
    return QVariantMap{{"i", i}};
  });

  QList<std::optional<QVariantMap>> replies(10);
  std::vector<QCoro::Task<void>> jobs;
  for (int i = 0; i < 10; ++i) {
    QVariantMap request;
    request.insert(QStringLiteral("i"), i);
    jobs.push_back(phototest::storeResult(pool.process(request), &replies[i]));
  }
  EXPECT_EQ(pool.size(), 3);
  auto startedSet = [&] {
    QMutexLocker lock(&mutex);
    return QSet<int>(started.begin(), started.end());
  };
  for (int wave = 0; wave < 3; ++wave) {
    const int upTo = std::min(10, 3 * (wave + 1));
    ASSERT_TRUE(testutil::waitUntil([&] { return startedSet().size() == upTo; }));
    testutil::waitUntil([] { return false; }, 50);  // nothing more starts meanwhile
    QSet<int> expected;
    for (int i = 0; i < upTo; ++i) expected.insert(i);
    EXPECT_EQ(startedSet(), expected);
    // Three permits end one wave and free three workers, so the start count goes 3, 6, 9, and the
    // last of these releases lets job 9 begin.
    gate.release(3);
  }
  ASSERT_TRUE(testutil::waitUntil([&] { return startedSet().size() == 10; }));
  gate.release(10);
  ASSERT_TRUE(testutil::waitUntil([&] {
    return std::all_of(replies.begin(), replies.end(), [](const auto& r) { return r.has_value(); });
  }));
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    if (i == 7) {
      EXPECT_EQ(replies[i]->value("width").toInt(), 0);  // a job that threw replies empty
      EXPECT_TRUE(replies[i]->contains("capturedAtMillis"));
    } else {
      EXPECT_EQ(replies[i]->value("i").toInt(), i);
    }
  }
  EXPECT_FALSE(threads.contains(QCoreApplication::instance()->thread()));
  EXPECT_LE(threads.size(), 3);
  EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
}
