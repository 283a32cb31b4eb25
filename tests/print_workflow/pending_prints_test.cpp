// Prints sent by a program that ended before it heard whether the print
// system took them: settled at the next start against what the print system knows.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "app/features/printing/services/pending_print_settler.h"
#include "app/features/stats/event_stats_service.h"
#include "tests/core/core_test_util.h"
#include "tests/print_workflow/workflow_fixture.h"

namespace {

using namespace flowtest;

const QDateTime kSentAt(QDate(2025, 3, 6), QTime(18, 40));

// One start of the program after another, on the same preferences file.
class Starts {
 public:
  QString path() const { return dir_.filePath("preferences.json"); }

  // The statistics as a new start loads them, on the file as it is now.
  EventStatsService& start(QDateTime now) {
    stats_.reset();
    ServiceLocator::resetForTesting();
    ServiceLocator::registerSingleton(std::make_unique<PreferencesStore>(path()));
    stats_ = std::make_unique<EventStatsService>([now] { return now; });
    EXPECT_TRUE(stats_->init().isSuccess());
    return *stats_;
  }
  QByteArray file() const { return readAll(path()); }
  void setFile(const QByteArray& bytes) {
    stats_.reset();
    ServiceLocator::resetForTesting();
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }

 private:
  coretest::CleanState clean_;
  QTemporaryDir dir_;
  std::unique_ptr<EventStatsService> stats_;
};

engine::ValueMap cupsJob(const char* state, int documents) {
  return {{"jobId", int32_t(17)}, {"state", std::string(state)}, {"documents", int32_t(documents)}};
}

int settle(EventStatsService& stats, FakePrintHost& host) {
  return finish(PendingPrintSettler::settle(&stats, host.gateway()));
}

TEST(PendingPrints, APrintLeftPendingIsCountedOnceWhenThePrintSystemTookItAndDroppedWhenNot) {
  struct Case {
    const char* name;
    std::optional<engine::ValueMap> job;  // what the print system knows of the tag
    int pagesCounted;
  } cases[] = {
      {"completed", cupsJob("completed", 1), 3},
      {"held in a paused queue", cupsJob("pending", 1), 3},
      {"held until a time", cupsJob("held", 1), 3},
      {"printing", cupsJob("processing", 1), 3},
      {"never taken", std::nullopt, 0},
      {"its pages never arrived", cupsJob("held", 0), 0},
      {"aborted", cupsJob("aborted", 1), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Starts starts;
    {
      EventStatsService& stats = starts.start(kSentAt);
      ASSERT_TRUE(finish(stats.recordPending("print-1", PrintJobMeta{}, 3, 4.5)).isSuccess());
    }
    // Killed just after: only what reached the disk is left.
    starts.setFile(starts.file());

    FakePrintHost host;
    if (c.job) (*host.jobs)["print-1"] = *c.job;
    EventStatsService& next = starts.start(kSentAt.addDays(2));
    EXPECT_EQ(next.pendingPrints(), QStringList{"print-1"});
    EXPECT_EQ(settle(next, host), c.pagesCounted > 0 ? 1 : 0);
    EXPECT_EQ(next.stats().pagesPrinted, c.pagesCounted);
    EXPECT_TRUE(next.pendingPrints().isEmpty());

    // Counted at the time it was sent, and once only: a further start has nothing to settle.
    EventStatsService& after = starts.start(kSentAt.addDays(3));
    EXPECT_EQ(settle(after, host), 0);
    EXPECT_EQ(host.lookups, 1);
    EXPECT_EQ(after.stats().pagesPrinted, c.pagesCounted);
    EXPECT_EQ(after.stats().jobsCount, c.pagesCounted > 0 ? 1 : 0);
    EXPECT_EQ(after.totalCost(), c.pagesCounted > 0 ? 4.5 : 0.0);
    ASSERT_EQ(after.history().size(), c.pagesCounted > 0 ? 1 : 0);
    if (c.pagesCounted > 0) {
      EXPECT_EQ(after.history()[0].ts, kSentAt);
    }
  }
}

TEST(PendingPrints, APrintSystemThatCannotBeAskedLeavesThePrintPendingForTheNextStart) {
  Starts starts;
  finish(starts.start(kSentAt).recordPending("print-1", PrintJobMeta{}, 2, 1.0));
  FakePrintHost host;
  host.jobs.reset();  // the server is down
  EventStatsService& next = starts.start(kSentAt);
  EXPECT_EQ(settle(next, host), 0);
  EXPECT_EQ(next.pendingPrints(), QStringList{"print-1"});
  EXPECT_EQ(next.stats().pagesPrinted, 0);

  host.jobs.emplace();
  (*host.jobs)["print-1"] = cupsJob("completed", 1);
  EventStatsService& later = starts.start(kSentAt);
  EXPECT_EQ(settle(later, host), 1);
  EXPECT_EQ(later.stats().pagesPrinted, 2);
}

TEST(PendingPrints, APrintHeardToBeTakenIsCountedAndNoLongerPendingInOneWrite) {
  Starts starts;
  EventStatsService& stats = starts.start(kSentAt);
  ASSERT_TRUE(finish(stats.recordPending("print-1", PrintJobMeta{}, 3, 4.5)).isSuccess());
  ASSERT_TRUE(finish(stats.recordPending("print-2", PrintJobMeta{}, 1, 1.5)).isSuccess());
  ASSERT_TRUE(stats.recordPrint(PrintJobMeta{}, 3, 4.5, "print-1").isSuccess());
  stats.dropPending("print-2");
  ASSERT_TRUE(testutil::waitUntil([] { return !ServiceLocator::get<PreferencesStore>().hasPendingChanges(); },
                                  testutil::kRealWorkMs));
  // What is on the disk now is what a kill would leave.
  starts.setFile(starts.file());
  FakePrintHost host;
  (*host.jobs)["print-1"] = cupsJob("completed", 1);
  EventStatsService& next = starts.start(kSentAt);
  EXPECT_TRUE(next.pendingPrints().isEmpty());
  EXPECT_EQ(settle(next, host), 0);
  EXPECT_EQ(next.stats().pagesPrinted, 3);
}

}  // namespace
