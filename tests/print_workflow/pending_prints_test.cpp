// Prints sent by a program that ended before it heard whether the print
// system took them: settled at the next start against what the print system
// knows; then the print files such programs left are removed.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "app/features/printing/platform/print_cache_files.h"
#include "app/features/printing/services/leftover_print_files.h"
#include "app/features/printing/services/pending_print_settler.h"
#include "app/features/stats/event_stats_service.h"
#include "base/run_owner.h"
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
    bool cancelled;  // its empty job cancelled
  } cases[] = {
      {"completed", cupsJob("completed", 1), 3, false},
      {"held in a paused queue", cupsJob("pending", 1), 3, false},
      {"held until a time", cupsJob("held", 1), 3, false},
      {"printing", cupsJob("processing", 1), 3, false},
      {"never taken", std::nullopt, 0, false},
      {"its pages never arrived", cupsJob("held", 0), 0, true},
      {"aborted", cupsJob("aborted", 1), 0, false},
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
    EXPECT_EQ(host.cancelAsked, c.cancelled ? std::vector<std::string>{"print-1"} : std::vector<std::string>{});
    if (c.cancelled) {
      EXPECT_EQ((*host.jobs)["print-1"].at("state"), engine::Value("canceled"));
    }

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

namespace fs = std::filesystem;

// Print files as a run of the program leaves them: folders with a file
// inside, last changed at `when`.
fs::path leftFolder(const fs::path& folder, const char* file, fs::file_time_type when) {
  fs::create_directories(folder);
  std::ofstream(folder / file) << "page";
  fs::last_write_time(folder, when);
  return folder;
}

TEST(LeftoverPrintFiles, PrintFoldersOfEarlierRunsGoAndNothingElse) {
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  const fs::path work = root / "work";
  const fs::path cache = root / "cache";
  const auto now = fs::file_time_type::clock::now();
  const auto earlier = now - std::chrono::hours(1);
  const fs::path gone[] = {
      leftFolder(work / "print_bg_1765850000000", "page_000.jpg", earlier),  // a preparation
      leftFolder(work / "print_1765850000001", "page_000.jpg", earlier),     // a direct print
      leftFolder(cache / "print_Ab12Cd", "stickora_print.pdf", earlier),     // a print file
  };
  const fs::path outside = leftFolder(root / "outside", "photo.jpg", earlier);
  fs::create_directories(work);
  fs::create_directory_symlink(outside, work / "print_bg_1765850000002");
  const fs::path kept[] = {
      leftFolder(work / "print_bg_1765860000000", "page_000.jpg", now),  // this run's
      leftFolder(work / "page_cache", "pg_1.jpg", earlier),
      leftFolder(work / "print_bg_notes", "a.txt", earlier),
      leftFolder(cache / "stickora_print_src_cache", "a.jpg", earlier),
      outside / "photo.jpg",
      work / "print_bg_1765850000002",
  };

  EXPECT_EQ(LeftoverPrintFiles::remove(work, cache, now - std::chrono::minutes(1)), 3);
  for (const fs::path& path : gone) EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
  for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
}

// Another copy of the program may print beside this one in the same folders:
// a start removes only the print folders of runs that have ended, at once
// those of a run killed right before it (not yet collected by its parent).
TEST(LeftoverPrintFiles, APrintFolderOfACopyStillRunningStays) {
  QTemporaryDir dir;
  const fs::path work = fs::path(dir.path().toStdString()) / "work";
  const fs::path cache = fs::path(dir.path().toStdString()) / "cache";
  const auto now = fs::file_time_type::clock::now();
  const auto earlier = now - std::chrono::hours(1);
  const testutil::OtherRuns runs;
  ASSERT_FALSE(runs.living.empty());
  ASSERT_FALSE(runs.ended.empty());
  ASSERT_FALSE(runs.killed.empty());
  struct Case {
    fs::path folder;
    std::string owner;
    bool stays;
  };
  const Case cases[] = {
      {work / "print_bg_1765850000000", runs.living, true},
      {work / "print_bg_1765850000001", runs.ended, false},
      {work / "print_bg_1765850000002", runs.killed, false},
      {cache / "print_Ab12Cd", runs.living, true},
      {cache / "print_Ef34Gh", runs.ended, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(base::markFolder(leftFolder(c.folder, "page_000.jpg", now), c.owner));
    fs::last_write_time(c.folder, earlier);
  }
  EXPECT_EQ(LeftoverPrintFiles::remove(work, cache, now - std::chrono::minutes(1)), 3);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(c.folder / "page_000.jpg"), c.stays) << c.folder;

  // The folders this run makes carry its mark.
  const QString made = PrintCacheFiles::createPrintFolder(QString::fromStdString(work.string()), "print_bg_", 1);
  ASSERT_FALSE(made.isEmpty());
  fs::last_write_time(made.toStdString(), earlier);
  EXPECT_EQ(LeftoverPrintFiles::remove(work, cache, now), 0);
}

// The files of a print still pending stay until a start settles it.
TEST(LeftoverPrintFiles, AtStartThePendingPrintsAreSettledFirst) {
  Starts starts;
  QTemporaryDir dir;
  const fs::path root = dir.path().toStdString();
  testutil::ScopedEnv work("STICKORA_WORK_DIR", (root / "work").string());
  testutil::ScopedEnv cache("XDG_CACHE_HOME", (root / "cache").string());
  const auto earlier = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const fs::path pages = leftFolder(root / "work" / "print_bg_1765850000000", "page_000.jpg", earlier);
  const fs::path pdf = leftFolder(root / "cache" / "Stickora" / "print_Ab12Cd", "stickora_print.pdf", earlier);
  finish(starts.start(kSentAt).recordPending("print-1", PrintJobMeta{}, 2, 1.0));

  FakePrintHost host;
  host.jobs.reset();  // the server is down
  EventStatsService& next = starts.start(kSentAt);
  EXPECT_EQ(finish(LeftoverPrintFiles::clearAtStart(&next, fs::file_time_type::clock::now(), host.gateway())), 0);
  EXPECT_TRUE(fs::exists(pages));
  EXPECT_TRUE(fs::exists(pdf));

  host.jobs.emplace();
  (*host.jobs)["print-1"] = cupsJob("held", 0);
  EventStatsService& later = starts.start(kSentAt);
  EXPECT_EQ(finish(LeftoverPrintFiles::clearAtStart(&later, fs::file_time_type::clock::now(), host.gateway())), 2);
  EXPECT_TRUE(later.pendingPrints().isEmpty());
  EXPECT_FALSE(fs::exists(pages));
  EXPECT_FALSE(fs::exists(pdf));
}

}  // namespace
