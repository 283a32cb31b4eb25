// The background preparer over a stand-in orchestrator whose preparations the
// test holds and releases: debounce, the one job and one waiting request,
// replacement, cancellation and the print's wait for a running preparation.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QSignalSpy>
#include <functional>
#include <qcoro/qcorofuture.h>

#include "app/features/printing/services/background_print_preparer.h"
#include "tests/print_workflow/held_orchestrator.h"
#include "tests/print_workflow/workflow_fixture.h"

namespace {

using namespace flowtest;

template <class T>
std::shared_ptr<detail::Outcome<T>> begin(QCoro::Task<T> task) {
  auto out = std::make_shared<detail::Outcome<T>>();
  auto running = detail::collect(std::move(task), out);
  return out;
}

class Preparer : public ::testing::Test {
 protected:
  FlowEnv env;
  HeldOrchestrator* flow = nullptr;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::unique_ptr<BackgroundPrintPreparer> preparer;
  std::unique_ptr<QSignalSpy> changes;
  QString red = env.photo("red.jpg", Qt::red);

  void SetUp() override {
    auto owned = std::make_unique<HeldOrchestrator>(env.work());
    flow = owned.get();
    ServiceLocator::registerSingleton<PrintingWorkflowOrchestrator>(std::move(owned));
    preparer = std::make_unique<BackgroundPrintPreparer>(clock, BackgroundPrintPreparer::Options());
    changes = std::make_unique<QSignalSpy>(preparer.get(), &BackgroundPrintPreparer::changed);
  }
  void TearDown() override {
    flow->hold = false;
    while (flow->holding()) flow->release();
    settle([&] { return !preparer->isPreparing(); });
  }

  // Waits for `done` with the clock running as fast as real time and no
  // faster: polling alone on a busy machine must not run out a limit of the
  // preparer's while the work it waits for has not had its turn.
  bool settle(const std::function<bool()>& done) {
    QElapsedTimer real;
    real.start();
    qint64 moved = 0;
    return testutil::waitUntil([&] {
      const qint64 now = real.elapsed();
      clock->advance(now - moved);
      moved = now;
      return done();
    });
  }

  QList<ImageItem> photos(int copies) const { return {photoItem("A", red, copies)}; }
  QString key(int copies) const { return HeldOrchestrator::keyOf(photos(copies), settings()); }
  void schedule(int copies) { preparer->schedulePreparation(photos(copies), settings()); }
  // Schedules and lets the debounce run out.
  void request(int copies) {
    schedule(copies);
    clock->advance(200);
  }
  bool readyFor(int copies) {
    return testutil::waitUntil([&] { return preparer->isReady(key(copies)); });
  }
};

TEST_F(Preparer, DebounceStartsOnePreparation200MsAfterTheLastRequest) {
  schedule(1);
  clock->advance(100);
  schedule(1);
  clock->advance(199);
  EXPECT_TRUE(flow->started.isEmpty());
  clock->advance(1);
  EXPECT_EQ(flow->started, QStringList{key(1)});
  ASSERT_TRUE(readyFor(1));

  // The kept, valid job of the same key starts nothing.
  request(1);
  EXPECT_EQ(flow->started.size(), 1);
  EXPECT_EQ(preparer->getJob(key(1))->cacheKey, key(1));
  EXPECT_FALSE(preparer->getJob(key(2)).has_value());
}

TEST_F(Preparer, RequestsDuringAPreparationLeaveOnlyTheNewestWaiting) {
  flow->hold = true;
  request(1);
  ASSERT_EQ(flow->started.size(), 1);
  EXPECT_TRUE(preparer->isPreparing());
  request(2);
  request(3);
  request(4);
  EXPECT_EQ(flow->started.size(), 1);

  flow->release();
  ASSERT_TRUE(testutil::waitUntil([&] { return flow->started.size() == 2; }));
  EXPECT_EQ(flow->started[1], key(4));
  flow->release();
  ASSERT_TRUE(readyFor(4));
  EXPECT_FALSE(preparer->isReady(key(1)));  // replaced
  EXPECT_EQ(flow->started.size(), 2);
  EXPECT_GE(changes->count(), 4);  // start and end of each preparation
}

// Photos and copies still coming in when a preparation began: the newer
// request's pages are what a Print will ask for, so the running preparation
// is stopped at its next report and the newer one starts, for Print to join.
TEST_F(Preparer, ANewerRequestOfOtherPagesStopsTheRunningOneForPrintToJoin) {
  flow->hold = true;
  request(1);
  ASSERT_EQ(flow->started.size(), 1);
  request(2);
  flow->advance();  // the running preparation's next report
  ASSERT_TRUE(settle([&] { return flow->started.size() == 2; })) << "the stale preparation ran on";
  EXPECT_EQ(flow->started[1], key(2));
  auto got = begin(preparer->prepareNowAndGet(photos(2), {}, settings()));
  flow->hold = false;
  while (flow->holding()) flow->release();
  ASSERT_TRUE(settle([&] { return got->done; }));
  ASSERT_TRUE(got->value->has_value());
  EXPECT_EQ((*got->value)->cacheKey, key(2));
  EXPECT_EQ(flow->started, (QStringList{key(1), key(2)})) << "the print joined the newer preparation";
}

// A request of other pages that comes while a Print waits, on its own
// preparation or on the one it joined, waits its turn: stopping that run
// would leave the Print without its pages.
TEST_F(Preparer, ARequestOfOtherPagesWaitsWhileAPrintDoes) {
  for (const bool joined : {false, true}) {
    SCOPED_TRACE(joined ? "the print joined the running preparation" : "the print's own preparation");
    // Each job has a folder of its own: a replaced job's files go a moment later.
    const qsizetype before = flow->started.size();
    flow->hold = true;
    if (joined) request(1);
    auto got = begin(preparer->prepareNowAndGet(photos(1), {}, settings()));
    ASSERT_TRUE(settle([&] { return flow->started.size() == before + 1; }));
    request(2);
    flow->advance();  // the running preparation's next report
    flow->release();
    ASSERT_TRUE(settle([&] { return got->done; }));
    ASSERT_FALSE(got->failure);
    ASSERT_TRUE(got->value->has_value()) << "the print lost its preparation";
    EXPECT_EQ((*got->value)->cacheKey, key(1));
    EXPECT_EQ(flow->started.mid(before).count(key(1)), 1) << "the print's pages were made once";

    flow->hold = false;
    while (flow->holding()) flow->release();
    ASSERT_TRUE(settle([&] { return !preparer->isPreparing(); }));
    preparer->invalidate();
  }
}

TEST_F(Preparer, NewKeyReplacesTheJobAndDeletesItsFiles) {
  request(1);
  ASSERT_TRUE(readyFor(1));
  const PreparedPrintJob old = *preparer->getJob(key(1));
  request(2);
  ASSERT_TRUE(readyFor(2));
  EXPECT_TRUE(testutil::waitUntil([&] { return !exists(old.pagePaths[0]) && !exists(old.tempFiles[0]); }));
  EXPECT_TRUE(preparer->getJob(key(2))->isFilesValid());
}

TEST_F(Preparer, JobThatLostAPageIsPreparedAgainAndItsRestDeleted) {
  request(1);
  ASSERT_TRUE(readyFor(1));
  const PreparedPrintJob old = *preparer->getJob(key(1));
  QFile::remove(old.pagePaths[0]);
  EXPECT_FALSE(preparer->isReady(key(1)));
  request(1);
  ASSERT_TRUE(readyFor(1));
  EXPECT_EQ(flow->started.size(), 2);
  EXPECT_TRUE(testutil::waitUntil([&] { return !exists(old.tempFiles[0]); }));
}

TEST_F(Preparer, CancelEndsTheRunningPreparationWithoutAJobAndKeepsTheEarlierOne) {
  request(1);
  ASSERT_TRUE(readyFor(1));
  flow->hold = true;
  request(2);
  ASSERT_EQ(flow->started.size(), 2);
  const int changesBefore = changes->count();
  preparer->cancel();
  flow->release();
  ASSERT_TRUE(testutil::waitUntil([&] { return !preparer->isPreparing(); }));
  EXPECT_FALSE(preparer->isReady(key(2)));
  EXPECT_TRUE(preparer->isReady(key(1)));
  EXPECT_GT(changes->count(), changesBefore);
}

TEST_F(Preparer, InvalidateDropsTheJobAndDeletesItsFiles) {
  request(1);
  ASSERT_TRUE(readyFor(1));
  const PreparedPrintJob job = *preparer->getJob(key(1));
  const int changesBefore = changes->count();
  preparer->invalidate();
  EXPECT_FALSE(preparer->isReady(key(1)));
  EXPECT_EQ(changes->count(), changesBefore + 1);
  EXPECT_TRUE(testutil::waitUntil([&] { return !exists(job.tempFiles[0]); }));
}

TEST_F(Preparer, PrintWaitsForTheRunningPreparationOfItsKeyAndGetsItsProgress) {
  flow->hold = true;
  request(1);
  ProgressLog progress;
  auto got = begin(preparer->prepareNowAndGet(photos(1), progress.callback(), settings()));
  clock->advance(30);
  QCoreApplication::processEvents();
  EXPECT_FALSE(got->done);

  flow->release();
  ASSERT_TRUE(settle([&] { return got->done; }));
  ASSERT_FALSE(got->failure);
  ASSERT_TRUE(got->value->has_value());
  EXPECT_EQ((*got->value)->cacheKey, key(1));
  EXPECT_EQ(flow->started.size(), 1);  // the running preparation's job, not a new one
  // The print got a copy: the kept job still has its pages for the next print.
  ASSERT_TRUE(preparer->getJob(key(1)).has_value());
  EXPECT_EQ(preparer->getJob(key(1))->pagePaths, (*got->value)->pagePaths);
  EXPECT_FALSE(preparer->getJob(key(1))->pagePaths.isEmpty());
  ASSERT_FALSE(progress.reports.empty());
  EXPECT_EQ(progress.reports.back().stage, "Complete");
}

TEST_F(Preparer, PrintGivesUpAfterTheWaitLimitWhileAnotherKeyRuns) {
  flow->hold = true;
  request(1);
  auto got = begin(preparer->prepareNowAndGet(photos(2), {}, settings()));
  clock->advance(59'000);
  ASSERT_TRUE(testutil::waitUntil([&] { return clock->pendingTimers() == 1; }));  // looking again
  EXPECT_FALSE(got->done);
  ASSERT_TRUE(settle([&] { return got->done; }));
  ASSERT_FALSE(got->failure);
  EXPECT_FALSE(got->value->has_value());
  EXPECT_EQ(flow->started.size(), 1);
}

// A print joins the background preparation of its own pages for as long as
// that preparation advances, however long it takes, and however long one of
// its pages takes within the page-grid job's own limit (one busy CPU).
TEST_F(Preparer, PrintJoinsARunOfItsPagesForAsLongAsItAdvances) {
  flow->hold = true;
  request(1);
  auto got = begin(preparer->prepareNowAndGet(photos(1), {}, settings()));
  for (int minute = 0; minute < 4; ++minute) {
    clock->advance(50'000);
    QCoreApplication::processEvents();
    flow->advance();
  }
  clock->advance(PageGridJob::Options().stallLimit.count());
  QCoreApplication::processEvents();
  flow->advance();
  clock->advance(50'000);
  QCoreApplication::processEvents();
  EXPECT_FALSE(got->done);
  flow->release();
  ASSERT_TRUE(settle([&] { return got->done; }));
  ASSERT_FALSE(got->failure);
  ASSERT_TRUE(got->value->has_value());
  EXPECT_EQ((*got->value)->cacheKey, key(1));
  EXPECT_EQ(flow->started, QStringList{key(1)}) << "the pages were made once";
}

// A preparation that stops advancing for the stall limit, or one of other
// pages, is stopped (at its next progress report) and the print prepares its own.
TEST_F(Preparer, PrintStopsAStalledRunOrOneOfOtherPagesAndPreparesItsOwn) {
  struct Case {
    const char* name;
    int runningCopies;
    qint64 waitBeforeStop;  // the print's patience with the running preparation
  };
  const qint64 stallLimit = BackgroundPrintPreparer::Options().stallLimit.count();
  for (const Case& c : {Case{"stalled, same pages", 1, stallLimit}, Case{"other pages", 2, 0}}) {
    SCOPED_TRACE(c.name);
    flow->started.clear();
    flow->hold = true;
    request(c.runningCopies);
    ASSERT_EQ(flow->started.size(), 1);
    auto got = begin(preparer->prepareNowAndGet(photos(1), {}, settings()));
    QCoreApplication::processEvents();
    clock->advance(c.waitBeforeStop);
    QCoreApplication::processEvents();
    flow->hold = false;
    flow->advance();  // its next report ends it
    ASSERT_TRUE(settle([&] { return got->done; }));
    ASSERT_FALSE(got->failure);
    ASSERT_TRUE(got->value->has_value());
    EXPECT_EQ((*got->value)->cacheKey, key(1));
    EXPECT_EQ(flow->started, (QStringList{key(c.runningCopies), key(1)}));
    EXPECT_FALSE(preparer->isReady(key(2))) << "the stopped preparation's job is not kept";
    preparer->invalidate();
  }
}

// A job that left cells out (a photo had no copy yet) is not kept for the
// print: Print prepares again, and gives what that preparation made.
TEST_F(Preparer, AJobThatLeftCellsOutIsPreparedAgainAtPrint) {
  flow->leftOut = {red};
  request(1);
  ASSERT_TRUE(testutil::waitUntil([&] { return flow->finished == 1 && !preparer->isPreparing(); }));
  EXPECT_FALSE(preparer->isReady(key(1)));
  EXPECT_FALSE(preparer->getJob(key(1)).has_value());

  for (const QStringList& stillLeftOut : {QStringList{red}, QStringList{}}) {
    flow->leftOut = stillLeftOut;
    const std::optional<PreparedPrintJob> job = finish(preparer->prepareNowAndGet(photos(1), {}, settings()));
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->leftOut, stillLeftOut);
  }
  EXPECT_EQ(flow->started.size(), 3);
  EXPECT_TRUE(preparer->isReady(key(1)));
}

TEST_F(Preparer, NothingToPrintGivesNoJobAtOnce) {
  BackgroundPrintSettings noPaper = settings();
  noPaper.paper.reset();
  for (const auto& [images, s] : {std::pair{QList<ImageItem>{}, settings()}, std::pair{photos(1), noPaper}}) {
    preparer->schedulePreparation(images, s);
    clock->advance(200);
    EXPECT_FALSE(finish(preparer->prepareNowAndGet(images, {}, s)).has_value());
  }
  EXPECT_TRUE(flow->started.isEmpty());
}

}  // namespace
