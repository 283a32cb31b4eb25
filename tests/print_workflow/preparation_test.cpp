// Preparing a print against a host that records its page-grid requests: page
// order, the page cache, what the job key covers, and how grid failures end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QThread>
#include <utility>

#include "app/features/printing/domain/print_page_geometry.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/features/printing/platform/print_cache_files.h"
#include "tests/photos/photo_test_pictures.h"
#include "tests/print_workflow/workflow_fixture.h"
#include "tests/support/window_thread_stats.h"

namespace {

using namespace flowtest;

// Each test runs on a fixture of its own: a host that records its grid requests, a clock moved by
// hand, and an orchestrator working in the environment's folder. Members are built in the order
// they are declared, so env, host and clock must stay above flow, and env above the photos it
// writes. The page cache lies under env.work(), which is why a second orchestrator in the same
// test finds the pages the first one left.
class Preparation : public ::testing::Test {
 protected:
  FlowEnv env;
  FakePrintHost host;
  // The orchestrator shares this clock, so limits of many seconds and the clean-up delay are
  // measured on it and need no real waiting. Tests compare differences of nowMs(), so the start
  // value of 1000 does not matter.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000);
  std::unique_ptr<PrintingWorkflowOrchestrator> flow = orchestrator(host, clock);

  QString red = env.photo("red.jpg", Qt::red);
  QString green = env.photo("green.jpg", Qt::green);
  QString blue = env.photo("blue.jpg", Qt::blue);

  // 10 copies on 2 × 2: A A A A | B B B C | C C
  QList<ImageItem> tenCopies() const {
    // With four cells to a page this makes ten cells on three pages. Photo C stands on the second
    // and third page but not on the first, and the tests that change one photo count on that: a
    // change to C must leave the first page alone.
    return {photoItem("A", red, 4), photoItem("B", green, 3), photoItem("C", blue, 3)};
  }

  // Runs the preparation to its end and expects it to succeed. A failure is recorded with
  // ADD_FAILURE because GoogleTest's fatal assertions need a function returning void; the caller
  // then gets an empty job without pages.
  PreparedPrintJob prepare(const QList<ImageItem>& photos, const BackgroundPrintSettings& s,
                           PrintProgressCallback progress = {}) {
    const Result<PreparedPrintJob> result = finish(flow->prepareForPrint(photos, std::move(progress), s));
    if (result.isFailure()) {
      ADD_FAILURE() << result.error()->code.value_or("").toStdString() << " " << result.error()->message.toStdString();
      return {};
    }
    return result.value();
  }
  // Hands the result back unjudged, for tests in which a failure is the expected end or in which
  // either end will do.
  Result<PreparedPrintJob> attempt(const QList<ImageItem>& photos, const BackgroundPrintSettings& s) {
    return finish(flow->prepareForPrint(photos, {}, s));
  }
};

// Drops the folders, since each preparation writes into a print_bg_ folder of its own whose name
// the test cannot know beforehand.
QStringList pageNames(const QStringList& paths) {
  QStringList names;
  for (const QString& path : paths) names.append(QFileInfo(path).fileName());
  return names;
}

TEST_F(Preparation, TenCopiesOnTwoByTwoMakeThreePagesInCellOrder) {
  const BackgroundPrintSettings s = settings();
  ProgressLog progress;
  const PreparedPrintJob job = prepare(tenCopies(), s, progress.callback());

  EXPECT_EQ(pageNames(job.pagePaths), (QStringList{"page_000.jpg", "page_001.jpg", "page_002.jpg"}));
  EXPECT_TRUE(QFileInfo(job.pagePaths[0]).dir().dirName().startsWith("print_bg_"));
  EXPECT_TRUE(job.isFilesValid());
  // The key carried by the job and the key built separately from the same photos and settings have
  // to agree.
  EXPECT_EQ(job.cacheKey, finish(flow->buildCacheKey(tenCopies(), s)));
  EXPECT_EQ(job.rows, 2);
  EXPECT_EQ(job.cols, 2);

  ASSERT_EQ(host.gridRequests.size(), 1u);
  // One request covers all pages, as one flat list: entries 0 to 3 are the first page, 4 to 7 the
  // second, 8 and 9 the third. The short last page is not padded, so there are ten entries and not
  // twelve.
  EXPECT_EQ(host.gridList(0, "imagePaths"), (QStringList{red, red, red, red, green, green, green, blue, blue, blue}));
  EXPECT_EQ(host.gridList(0, "outputPaths"), job.pagePaths);
  // Runs parallel to imagePaths: a cell without a frame still has its entry, an empty string, or
  // the frames after it would slip to other cells.
  EXPECT_EQ(host.gridList(0, "framePaths"), QStringList(10, QString()));
  const engine::ValueMap& request = host.gridRequests[0];
  // The expected sizes come from the geometry function itself, so this checks that its results
  // reach the host unchanged, not that the geometry is right.
  const PageGeometry g = PrintPageGeometry::compute(2, 2, s.marginsMm(), 100, *s.paper, env.magnets->currentSize());
  EXPECT_EQ(request.at("pageWidth"), engine::Value(int32_t(g.pageWidthPx)));
  EXPECT_EQ(request.at("pageHeight"), engine::Value(int32_t(g.pageHeightPx)));
  EXPECT_EQ(request.at("marginTop"), engine::Value(int32_t(g.marginTopPx)));
  EXPECT_EQ(request.at("dpi"), engine::Value(int32_t(100)));
  EXPECT_EQ(request.count("imageEffects"), 0u);  // no photo has an effect

  ASSERT_FALSE(progress.reports.empty());
  EXPECT_EQ(progress.reports.front().stage, "Preparing images");
  EXPECT_EQ(progress.reports.back().stage, "Complete");
  EXPECT_EQ(progress.reports.back().current, 3);
  EXPECT_EQ(progress.reports.back().total, 3);
}

// A photo on a share that stopped answering must not hold the window: the
// preparation asks each photo's size and time, and for its copy, on a worker.
TEST_F(Preparation, AsksNothingOfThePhotosOnTheWindowsThread) {
  // The orchestrator was already built with the fixture, and still the check at the end finds this
  // provider's copies in use: the provider is looked up when a preparation runs. It has to be
  // registered before prepare() all the same.
  ServiceLocator::registerSingleton<PrintSourceProvider>(
      std::make_unique<PrintSourceProvider>(PrintSourceProvider::Options{env.work() + "/sources", 4}));
  const QString watched = env.photo("watched.jpg", Qt::yellow);
  // Counting starts after the photo has been written and stops before the checks, so that the
  // test's own work on files stays out of the count.
  testutil::WindowThreadStats stats("watched");
  const PreparedPrintJob job = prepare({photoItem("A", red, 2), photoItem("W", watched, 2)}, settings());
  stats.stop();
  EXPECT_EQ(job.pagePaths.size(), 1);
  EXPECT_EQ(stats.count(), 0);
  // The cells draw the copies the workers made.
  ASSERT_EQ(host.gridRequests.size(), 1u);
  // Without this check the count of zero could also come from a run that never made copies and
  // left the photos to the host.
  for (const QString& source : host.gridList(0, "imagePaths")) EXPECT_TRUE(source.startsWith(env.work() + "/sources/"));
}

// A zoomed photo's cell is composed by the application from the photo's
// optimised copy: the copy, too, is looked for and made on the workers.
TEST_F(Preparation, PreRenderedCellsAskNothingOfThePhotosOnTheWindowsThread) {
  ServiceLocator::registerSingleton<PrintSourceProvider>(
      std::make_unique<PrintSourceProvider>(PrintSourceProvider::Options{env.work() + "/sources", 4}));
  const QString watched = env.photo("watched.jpg", Qt::yellow);
  testutil::WindowThreadStats stats("watched");
  const PreparedPrintJob job = prepare({photoItem("Z", watched, 1).copyWith({.imageScale = 1.5})}, settings());
  stats.stop();
  EXPECT_EQ(job.pagePaths.size(), 1);
  EXPECT_EQ(stats.count(), 0);
}

// A zoomed photo that is a pipe nobody writes to: its cell's read is given up
// within the decode limit, and the preparation ends instead of waiting on it.
TEST_F(Preparation, APreRenderedPhotoThatGivesNoAnswerEndsThePreparationWithinTheLimit) {
  // The third option is the limit for reading a photo, cut to one second here so that the test
  // need not sit out a longer one.
  ServiceLocator::registerSingleton<PrintSourceProvider>(std::make_unique<PrintSourceProvider>(
      PrintSourceProvider::Options{env.work() + "/sources", 4, std::chrono::seconds(1)}));
  const QString pipe = QFileInfo(red).dir().filePath(QStringLiteral("pipe.jpg"));
  // Opening a named pipe for reading blocks until somebody opens it for writing, so whoever reads
  // this photo gets stuck as on a dead share.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  // Success and failure are both accepted, hence the cast to void. What counts is that the call
  // comes back and does not throw.
  EXPECT_NO_THROW((void)attempt({photoItem("Z", pipe, 1).copyWith({.imageScale = 1.5}), photoItem("A", red, 1)},
                                settings()));
  // The stuck readers get an end, so that their workers end too.
  for (int writer; (writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK)) >= 0;) {
    ::close(writer);
    // A non-blocking open for writing succeeds only while some reader has the pipe open, and
    // closing it again gives that reader its end of file. The pause lets the reader leave and a
    // further one arrive; the loop ends at the first open that finds no reader.
    QThread::msleep(50);
  }
}

TEST_F(Preparation, UnchangedSecondPreparationTakesEveryPageFromTheCache) {
  const PreparedPrintJob first = prepare(tenCopies(), settings());
  const PreparedPrintJob second = prepare(tenCopies(), settings());

  EXPECT_EQ(host.gridRequests.size(), 1u);  // nothing asked of the host the second time
  EXPECT_EQ(second.cacheKey, first.cacheKey);
  ASSERT_EQ(second.pagePaths.size(), 3);
  // Cached pages are put into a new folder for each job, so removing the folder of one job does
  // not take the pages from another. The bytes must be the same in both.
  EXPECT_NE(QFileInfo(second.pagePaths[0]).dir(), QFileInfo(first.pagePaths[0]).dir());
  for (int p = 0; p < 3; ++p) EXPECT_EQ(readAll(second.pagePaths[p]), readAll(first.pagePaths[p])) << p;
}

// A page is cached by what it shows: drawn from the photo files in one print
// (no print copies could be kept) and from their copies in the next, it is
// the same page.
TEST_F(Preparation, PagesAreCachedByWhatTheyShowNotByWhichFileDrewThem) {
  const PreparedPrintJob fromPhotos = prepare(tenCopies(), settings());
  ASSERT_EQ(host.gridRequests.size(), 1u);
  // Secures the premise: the first print drew from the photo file itself. Were a copy used here
  // already, the second print would prove nothing about a change of source.
  ASSERT_EQ(host.gridList(0, "imagePaths")[0], red);
  ServiceLocator::registerSingleton<PrintSourceProvider>(
      std::make_unique<PrintSourceProvider>(PrintSourceProvider::Options{env.work() + "/sources", 4}));
  // The same orchestrator now draws from copies under other paths. A page name built from the path
  // of the drawn file would miss the cache and send a second request.
  const PreparedPrintJob fromCopies = prepare(tenCopies(), settings());
  EXPECT_EQ(host.gridRequests.size(), 1u) << "no page was made again";
  for (int p = 0; p < 3; ++p) EXPECT_EQ(readAll(fromCopies.pagePaths[p]), readAll(fromPhotos.pagePaths[p])) << p;
}

// Cancelled while the host composes: the host's job is stopped at once, and
// the pages it made so far serve the next print.
TEST_F(Preparation, CancelStopsTheHostJobAndKeepsThePagesMadeSoFar) {
  host.pendingPolls = 5;
  int polls = 0;
  PrintProgressCallback cancelOnSecondPoll = [&polls](int, int, const QString& stage, const std::optional<QString>&) {
    // The first report of this stage comes before the host is asked:
    // ThrowingProgressCallbackEndsThePreparation throws there and finds no request. The third
    // report therefore falls into the polling of a started job, which is why the error below is
    // GRID_ERROR and not PREPARE_ERROR, and why there is a host job to cancel.
    if (stage == "Creating print pages..." && ++polls == 3) throw std::runtime_error("cancelled");
  };
  const Result<PreparedPrintJob> cancelled = finish(flow->prepareForPrint(tenCopies(), cancelOnSecondPoll, settings()));
  ASSERT_TRUE(cancelled.isFailure());
  EXPECT_EQ(cancelled.error()->code, "GRID_ERROR");
  EXPECT_EQ(host.cancelledJobs, std::vector<int32_t>{1});

  // The host wrote every page before the cancel: none is made again.
  const PreparedPrintJob again = prepare(tenCopies(), settings());
  EXPECT_EQ(host.gridRequests.size(), 1u);
  EXPECT_TRUE(again.isFilesValid());
}

// A job that keeps making pages is followed however long it takes, the
// progress counting its pages.
TEST_F(Preparation, AJobThatKeepsMakingPagesIsFollowedPastTheLimit) {
  host.pollsPerPage = 150;  // a page every 15 s, the limit being 20 s
  ProgressLog log;
  const qint64 start = clock->nowMs();
  const PreparedPrintJob job = prepare(tenCopies(), settings(), log.callback());
  EXPECT_EQ(job.pagePaths.size(), 3);
  // 150 polls for 15 s make 100 ms a poll, and three pages take 3 × 150 × 100 ms = 45,000 ms. That
  // is more than twice the limit of 20 s, so the limit must start again with each page made.
  EXPECT_GE(clock->nowMs() - start, 45000) << "longer than the limit";
  // Many polls report the same count, so only changes are collected. A count that ran backwards
  // would show up as an extra entry. The list ends at 2 because the third page completes the job,
  // and the full count is reported under the stage "Complete".
  std::vector<int> made;
  for (const ProgressLog::Report& r : log.reports)
    if (r.stage == "Creating print pages..." && (made.empty() || made.back() != r.current)) {
      EXPECT_EQ(r.total, 3);
      made.push_back(r.current);
    }
  EXPECT_EQ(made, (std::vector<int>{0, 1, 2}));
}

// A job stopped for making no page within the limit, by this side or by the
// host, leaves the pages it made to the next print of the same pages.
TEST_F(Preparation, PagesOfAJobStoppedForNoProgressServeTheNextPrint) {
  struct Case {
    const char* name;
    std::function<void(FakePrintHost&)> setUp;
  };
  const std::vector<Case> cases{
      {"no page within the limit", [](FakePrintHost& h) { h.neverComplete = true; }},
      {"stopped by the host",
       [](FakePrintHost& h) {
         h.failRunWith = "tilepress did not finish: no page was made for 300 s, and it was stopped";
         h.failRunCode = "NO_PROGRESS";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases prepare the same pages, so those kept by the first would otherwise serve the
    // second, and its host would be asked for fewer than three.
    QDir(env.work() + "/page_cache").removeRecursively();
    FakePrintHost stalling;
    // Two of the three pages are written before the job stalls, which leaves exactly one for the
    // next print to ask for.
    stalling.pagesToWrite = 2;
    c.setUp(stalling);
    // This orchestrator lives for one preparation. What the next one inherits can come only
    // through the page cache on the disk, not through anything held in memory.
    const Result<PreparedPrintJob> stopped =
        finish(orchestrator(stalling, clock)->prepareForPrint(tenCopies(), {}, settings()));
    ASSERT_TRUE(stopped.isFailure());
    EXPECT_TRUE(stopped.error()->message.contains("did not finish")) << stopped.error()->message.toStdString();

    FakePrintHost next;
    const Result<PreparedPrintJob> again = finish(orchestrator(next, clock)->prepareForPrint(tenCopies(), {}, settings()));
    ASSERT_TRUE(again.isSuccess()) << again.error()->message.toStdString();
    ASSERT_EQ(next.gridRequests.size(), 1u);
    EXPECT_EQ(next.gridList(0, "outputPaths").size(), 1) << "only the page the stopped job did not make";
    EXPECT_TRUE(again.value().isFilesValid());
  }
}

// Storing the made pages and reading what they hold is told page by page, so
// that a print waiting on the long end of a big preparation sees it advance;
// a stop there still keeps every page made for the next print.
TEST_F(Preparation, TheEndOfAPreparationIsToldPageByPageAndAStopThereKeepsEveryPage) {
  ProgressLog log;
  prepare(tenCopies(), settings(), log.callback());
  std::vector<int> told;
  for (const ProgressLog::Report& r : log.reports)
    if (r.stage == "Complete" && (told.empty() || told.back() != r.current)) {
      EXPECT_EQ(r.total, 3);
      told.push_back(r.current);
    }
  EXPECT_EQ(told, (std::vector<int>{1, 2, 3}));

  // The preparation above has cached these same three pages. Left in place, they would spare the
  // stopping host its request, and there would be no newly made pages to keep.
  QDir(env.work() + "/page_cache").removeRecursively();
  FakePrintHost stopping;
  PrintProgressCallback stopAtFirstStored = [](int, int, const QString& stage, const std::optional<QString>&) {
    // Throws at the first page stored, with the count at 1 of 3. The next host receives no request
    // at all, which shows that the second and third page were kept as well.
    if (stage == "Complete") throw std::runtime_error("stopped");
  };
  const Result<PreparedPrintJob> stopped =
      finish(orchestrator(stopping, clock)->prepareForPrint(tenCopies(), stopAtFirstStored, settings()));
  ASSERT_TRUE(stopped.isFailure());
  ASSERT_EQ(stopping.gridRequests.size(), 1u);
  FakePrintHost next;
  const Result<PreparedPrintJob> again = finish(orchestrator(next, clock)->prepareForPrint(tenCopies(), {}, settings()));
  ASSERT_TRUE(again.isSuccess()) << again.error()->message.toStdString();
  EXPECT_TRUE(next.gridRequests.empty()) << "every page made before the stop comes from the cache";
  EXPECT_TRUE(again.value().isFilesValid());
}

TEST_F(Preparation, TwoPagesWithTheSameCellsAreRenderedOnce) {
  // Eight copies fill two pages with the same four cells. The host is asked for the first page
  // alone, with four images, and the second page receives the same bytes.
  const PreparedPrintJob job = prepare({photoItem("A", red, 8)}, settings());
  ASSERT_EQ(host.gridRequests.size(), 1u);
  EXPECT_EQ(host.gridList(0, "outputPaths"), QStringList{job.pagePaths[0]});
  EXPECT_EQ(host.gridList(0, "imagePaths").size(), 4);
  EXPECT_EQ(readAll(job.pagePaths[1]), readAll(job.pagePaths[0]));
}

TEST_F(Preparation, ADamagedCachedPageIsRenderedAgain) {
  const PreparedPrintJob first = prepare(tenCopies(), settings());
  const QDir cache(env.work() + "/page_cache");
  // The cached copy of the middle page.
  QString cached;
  // Names in the cache do not tell the page number, so the file is found by its content. The
  // middle page is the only one showing both B and C, so no other cached page can match.
  for (const QString& name : cache.entryList(QDir::Files))
    if (readAll(cache.filePath(name)) == readAll(first.pagePaths[1])) cached = cache.filePath(name);
  ASSERT_FALSE(cached.isEmpty());

  const QByteArray whole = readAll(cached);
  // Decoded from the first job's own folder, which the damage below does not touch, so it stays
  // valid as the reference for every case.
  const QImage pristine(first.pagePaths[1]);
  const auto jpeg = [](QImage picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return bytes;
  };
  QImage otherPicture(pristine.size(), QImage::Format_RGB32);
  otherPicture.fill(Qt::red);
  QByteArray flipped = whole;
  // Keeps the flipped range inside the file and away from both ends. With 8001 bytes the middle is
  // 4000 and bytes 2000 to 5999 are inverted; length, header and end marker stay as they were.
  ASSERT_GT(flipped.size(), 8000);
  for (qsizetype i = flipped.size() / 2 - 2000; i < flipped.size() / 2 + 2000; ++i) flipped[i] = char(~flipped[i]);
  // The damage ranges from files that cannot be decoded to whole JPEGs showing something else. The
  // picture of the same size has nothing wrong with its format or dimensions, so a check of those
  // alone would let it through.
  struct Case {
    const char* name;
    QByteArray content;
  } cases[] = {
      {"cut short", whole.left(whole.size() / 2)},
      {"zeros", QByteArray(whole.size(), '\0')},
      {"empty", QByteArray()},
      {"a picture of another size", jpeg(QImage(40, 30, QImage::Format_RGB32))},
      {"another picture of the same size", jpeg(otherPicture)},
      {"4000 bytes flipped in the middle", flipped},
      {"cut short with an end marker", whole.left(whole.size() / 2) + QByteArray("\xFF\xD9", 2)},
  };
  // Starts at one for the request of the first preparation. Each case must add exactly one, and
  // its request is then the last in the list, at index requests - 1.
  size_t requests = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner block closes the file, and so flushes it, before the next preparation reads it.
      // Every case damages the page that the previous case had made anew under the same name.
      QFile file(cached);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(c.content);
    }
    const PreparedPrintJob again = prepare(tenCopies(), settings());
    ASSERT_EQ(host.gridRequests.size(), ++requests);
    EXPECT_EQ(host.gridList(requests - 1, "outputPaths"), QStringList{again.pagePaths[1]});
    EXPECT_EQ(QImage(again.pagePaths[1]), pristine);
    EXPECT_EQ(readAll(cached).size(), readAll(again.pagePaths[1]).size()) << "the cache holds the new page";
  }
}

TEST_F(Preparation, ChangedExposureRendersOnlyThePagesHoldingThatPhoto) {
  const PreparedPrintJob first = prepare(tenCopies(), settings());
  env.effects->applyEffectToImage("C", EffectType::exposure, 40);
  const PreparedPrintJob second = prepare(tenCopies(), settings());

  EXPECT_NE(second.cacheKey, first.cacheKey);
  ASSERT_EQ(host.gridRequests.size(), 2u);
  // C stands in the middle page (B B B C) and in the last (C C), so these two are drawn again
  // while A A A A comes from the cache. The images are again one flat list, now of 3 + 3 = 6
  // cells.
  EXPECT_EQ(host.gridList(1, "outputPaths"), (QStringList{second.pagePaths[1], second.pagePaths[2]}));
  EXPECT_EQ(host.gridList(1, "imagePaths"), (QStringList{green, green, green, blue, blue, blue}));
  // The list is sent as soon as one photo has an effect, and then has an entry for every cell.
  // Entries 0 to 2 belong to B and hold no exposure; entry 3 is the first cell of C.
  const auto& effects = *host.gridRequests[1].at("imageEffects").getIf<engine::ValueList>();
  ASSERT_EQ(effects.size(), 6u);
  EXPECT_EQ(effects[0].find("exposure"), nullptr);
  ASSERT_NE(effects[3].find("exposure"), nullptr);
  EXPECT_TRUE(second.isFilesValid());
}

TEST_F(Preparation, PhotoEditedOnDiskIsNotServedFromAnOldPage) {
  const QList<ImageItem> photos{photoItem("A", red, 4), photoItem("B", green, 4)};
  const PreparedPrintJob first = prepare(photos, settings());
  // The same path with other content and a later time.
  env.photo("green.jpg", Qt::yellow, 160, 90);
  // The time is set a minute ahead because a file rewritten at once could otherwise keep the same
  // time on a file system with coarse time stamps.
  ASSERT_TRUE(phototest::setModified(green, QDateTime::currentDateTime().addSecs(60)));

  const PreparedPrintJob second = prepare(photos, settings());
  EXPECT_NE(second.cacheKey, first.cacheKey);
  ASSERT_EQ(host.gridRequests.size(), 2u);
  EXPECT_EQ(host.gridList(1, "outputPaths"), QStringList{second.pagePaths[1]});
}

TEST_F(Preparation, JobKeyCoversWhatChangesThePagesButNotTheGamma) {
  const QString frame = env.photo("frame.png", Qt::white);
  const QString otherFrame = env.photo("frame2.png", Qt::black);
  // The frame file is set and given to photo A before the first key is taken, so that the last
  // check can change the file alone and see the key follow.
  ASSERT_TRUE(finish(env.frames->setFrameFileForType(FrameType::Landscape, frame)).isSuccess());
  QList<ImageItem> photos = tenCopies();
  photos[0].frameType = FrameType::Landscape;
  const BackgroundPrintSettings base = settings();
  const QString key = finish(flow->buildCacheKey(photos, base));
  EXPECT_EQ(finish(flow->buildCacheKey(photos, base)), key);

  BackgroundPrintSettings gamma = base;
  // The one setting tried here whose change must leave the key as it is: pages prepared under
  // another gamma still match.
  gamma.gammaCorrectionFactor = 1.4;
  EXPECT_EQ(finish(flow->buildCacheKey(photos, gamma)), key);

  const std::vector<std::pair<const char*, std::function<void(BackgroundPrintSettings&)>>> settingChanges{
      {"cut-grid width", [](auto& s) { s.cutGridWidthMm = 0.6; }},
      {"cut-grid colour", [](auto& s) { s.gridColor = "black"; }},
      {"cut grid shown", [](auto& s) { s.showCutGrid = true; }},
      {"rows", [](auto& s) { s.rows = 3; }},
      {"margin", [](auto& s) { s.marginLeftMm = 2; }},
      {"dpi", [](auto& s) { s.dpi = 300; }},
      {"quality", [](auto& s) { s.jpegQuality = 90; }},
      {"paper", [](auto& s) { s.paper = Papers::fallbackList()[1]; }},
  };
  // Every change is made to a fresh copy of base, so a key that differs can be put down to that
  // one setting.
  for (const auto& [what, change] : settingChanges) {
    BackgroundPrintSettings changed = base;
    change(changed);
    EXPECT_NE(finish(flow->buildCacheKey(photos, changed)), key) << what;
  }

  // The framing and frame changes go to photo B. Photo A already has the landscape frame, so
  // giving it that kind again would change nothing.
  const std::vector<std::pair<const char*, std::function<void(QList<ImageItem>&)>>> photoChanges{
      {"copies", [](auto& p) { p[1].duplicateCount = 2; }},
      {"pan", [](auto& p) { p[1].imageOffset = QPointF(3, 0); }},
      {"zoom", [](auto& p) { p[1].imageScale = 1.2; }},
      {"frame kind", [](auto& p) { p[1].frameType = FrameType::Landscape; }},
  };
  for (const auto& [what, change] : photoChanges) {
    QList<ImageItem> changed = photos;
    change(changed);
    EXPECT_NE(finish(flow->buildCacheKey(changed, base)), key) << what;
  }

  // The home screen's cells report the size they are shown at as they are
  // built, while a preparation may be running: that size changes the pages
  // only where the framing or a stroke was measured in it.
  const auto viewportChanges = [&](const QList<ImageItem>& before) {
    // Both keys are built anew at each call, so the effects in force at that moment count. That is
    // why the same photo list can give false at first and true once C has a stroke: effects are
    // kept by photo id, outside the list.
    QList<ImageItem> after = before;
    for (ImageItem& photo : after) photo.editorViewportSize = QSizeF(166, 125);
    return finish(flow->buildCacheKey(after, base)) != finish(flow->buildCacheKey(before, base));
  };
  EXPECT_FALSE(viewportChanges(photos)) << "plain photos";
  QList<ImageItem> panned = photos;
  panned[1].imageOffset = QPointF(3, 0);
  EXPECT_TRUE(viewportChanges(panned)) << "a panned photo";
  env.effects->applyEffectToImage("C", EffectType::stroke, 5);
  EXPECT_TRUE(viewportChanges(photos)) << "a photo with a stroke";
  // The stroke is taken back so that the next key differs from the first through the magnet size
  // and not through a leftover effect.
  env.effects->applyEffectToImage("C", EffectType::stroke, 0);

  MagnetSizeModel bigger = env.magnets->currentSize();
  bigger.id = "custom_test";
  bigger.widthCm += 1;
  env.magnets->setCurrentSize(bigger);
  const QString magnetKey = finish(flow->buildCacheKey(photos, base));
  EXPECT_NE(magnetKey, key) << "magnet size";

  ASSERT_TRUE(finish(env.frames->setFrameFileForType(FrameType::Landscape, otherFrame)).isSuccess());
  // Compared with magnetKey because the larger magnet is still set. Against the first key this
  // would pass even if the frame file were not covered.
  EXPECT_NE(finish(flow->buildCacheKey(photos, base)), magnetKey) << "frame file";
}

TEST_F(Preparation, BakedFrameIsCachedUnderANameThatCoversTheFrameFile) {
  const QString frameA = env.photo("frame_a.png", QColor(200, 200, 200));
  const QString twinOfA = env.photo("frame_twin.png", QColor(200, 200, 200));
  const QString frameB = env.photo("frame_b.png", QColor(180, 200, 200));
  const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
  // All three frame files get the same time, so the time cannot tell them apart. What remains is
  // content: the twin has the pixels of frame A, and frame B differs in its red value, 180 against
  // 200.
  ASSERT_TRUE(phototest::setModified(frameA, when) && phototest::setModified(frameB, when) &&
              phototest::setModified(twinOfA, when));
  ASSERT_TRUE(finish(env.frames->setFrameFileForType(FrameType::Landscape, frameA)).isSuccess());
  // A brightness other than the default makes the application bake the frame into a picture of its
  // own, the fb_ file looked for below.
  env.frames->setAllFramesBrightness(0.2);
  QList<ImageItem> photos{photoItem("A", red, 4)};
  photos[0].frameType = FrameType::Landscape;

  prepare(photos, settings());
  const QDir frameCache(env.work() + "/frame_cache");
  const QStringList baked = frameCache.entryList({"fb_*.png"}, QDir::Files);
  ASSERT_EQ(baked.size(), 1);
  // One photo with four copies: each cell is given the path of the same baked file instead of the
  // frame's own path.
  EXPECT_EQ(host.gridList(0, "framePaths"), QStringList(4, frameCache.filePath(baked[0])));
  EXPECT_FALSE(QImage(frameCache.filePath(baked[0])).isNull());

  // The frame is drawn from its check's copy, one per content: the same
  // bytes in another file are the same bake; other bytes at the same time
  // are baked anew under another name.
  ASSERT_TRUE(finish(env.frames->setFrameFileForType(FrameType::Landscape, twinOfA)).isSuccess());
  prepare(photos, settings());
  EXPECT_EQ(frameCache.entryList({"fb_*.png"}, QDir::Files).size(), 1);
  ASSERT_TRUE(finish(env.frames->setFrameFileForType(FrameType::Landscape, frameB)).isSuccess());
  prepare(photos, settings());
  EXPECT_EQ(frameCache.entryList({"fb_*.png"}, QDir::Files).size(), 2);
}

TEST_F(Preparation, CutGridWidthChangeRendersEveryPageAgain) {
  const PreparedPrintJob first = prepare(tenCopies(), settings());
  BackgroundPrintSettings wider = settings();
  wider.cutGridWidthMm = 1.0;
  const PreparedPrintJob second = prepare(tenCopies(), wider);
  EXPECT_NE(second.cacheKey, first.cacheKey);
  ASSERT_EQ(host.gridRequests.size(), 2u);
  EXPECT_EQ(host.gridList(1, "outputPaths"), second.pagePaths);
}

TEST_F(Preparation, NoCopiesAreRefusedBeforeAnyFolderIsMade) {
  // Two ways to have nothing to print: no photos at all, and a photo with a copy count of zero.
  for (const QList<ImageItem>& photos : {QList<ImageItem>{}, QList<ImageItem>{photoItem("A", red, 0)}}) {
    const Result<PreparedPrintJob> result = attempt(photos, settings());
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.error()->code, "NO_IMAGES");
  }
  // The prefix print_ also matches print_bg_, so this covers the folders of preparations.
  EXPECT_TRUE(env.workEntries("print_").isEmpty());
  EXPECT_TRUE(host.gridRequests.empty());
}

TEST_F(Preparation, GridFailuresEndAsGridErrorWithTheReason) {
  // The reason is a piece of text that the final error message must contain. It may be the host's
  // own words, a fallback when the host gives none, or the name of a page that was not written.
  struct Case {
    const char* name;
    std::function<void(FakePrintHost&)> setUp;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"failed run", [](FakePrintHost& h) { h.failRunWith = "tilepress exited with code 3"; },
       "tilepress exited with code 3"},
      {"failed run without message", [](FakePrintHost& h) { h.failRunWith = ""; }, "Grid creation failed"},
      {"no room on the disk",
       [](FakePrintHost& h) {
         // The host's English text is not what the user gets: the code DISK_FULL is turned into a
         // Hebrew sentence saying that there is not enough free space on the disk.
         h.failRunWith = "No space left on the disk for the print pages";
         h.failRunCode = "DISK_FULL";
       },
       "אין מספיק מקום פנוי בדיסק"},
      {"job unknown to the host", [](FakePrintHost& h) { h.statusError = "JOB_NOT_FOUND"; }, "JOB_NOT_FOUND"},
      {"pages not written", [](FakePrintHost& h) { h.writePages = false; }, "page_000.jpg"},
      {"hung job",
       [](FakePrintHost& h) {
         // The hung job must write nothing here. Pages of a job stopped for lack of progress are
         // kept for the next print, and they would upset the check below that the page cache is
         // empty.
         h.neverComplete = true;
         h.writePages = false;
       },
       "did not finish"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePrintHost failing;
    c.setUp(failing);
    auto failingFlow = orchestrator(failing, clock);
    const qint64 start = clock->nowMs();
    const Result<PreparedPrintJob> result = finish(failingFlow->prepareForPrint(tenCopies(), {}, settings()));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.error()->code, "GRID_ERROR");
    EXPECT_TRUE(result.error()->message.contains(c.reason)) << result.error()->message.toStdString();
    if (failing.neverComplete) {
      EXPECT_GE(clock->nowMs() - start, 20000);  // the limit without a page, on the clock
    }
  }
  // Nothing of the failed runs went into the page cache.
  EXPECT_TRUE(QDir(env.work() + "/page_cache").entryList(QDir::Files).isEmpty());

  // A later preparation is not held up by the failed ones.
  const PreparedPrintJob job = prepare(tenCopies(), settings());
  EXPECT_EQ(job.pagePaths.size(), 3);
}

TEST_F(Preparation, FailedPreparationsFolderGoesAfterTheCleanUpDelay) {
  host.failRunWith = "no";
  ASSERT_TRUE(attempt(tenCopies(), settings()).isFailure());
  const QStringList folders = env.workEntries("print_bg_");
  ASSERT_EQ(folders.size(), 1);
  // The delay is 300 s on the manual clock. At 299,000 ms the folder must still be there; the next
  // 1,000 ms complete the delay, and the removal is then waited for.
  clock->advance(299'000);
  EXPECT_TRUE(exists(folders[0]));
  clock->advance(1'000);
  EXPECT_TRUE(testutil::waitUntil([&] { return !exists(folders[0]); }));
}

TEST_F(Preparation, ThrowingProgressCallbackEndsThePreparation) {
  PrintProgressCallback cancel = [](int, int, const QString& stage, const std::optional<QString>&) {
    // Throws at the first report of this stage, before the host has been asked. The failure is
    // therefore one of the preparation, PREPARE_ERROR, and the host has seen no request.
    if (stage == "Creating print pages...") throw std::runtime_error("cancelled");
  };
  const Result<PreparedPrintJob> result = finish(flow->prepareForPrint(tenCopies(), cancel, settings()));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error()->code, "PREPARE_ERROR");
  EXPECT_TRUE(host.gridRequests.empty());
}

TEST_F(Preparation, EndOfAPreparationPrunesOldCachedFiles) {
  const QString cache = env.work() + "/page_cache";
  QDir().mkpath(cache);
  const QString old = cache + "/pg_old.jpg";
  // The temporary QFile creates an empty file and closes it at the end of the statement, so the
  // time set on the next line is not overwritten by a later close.
  QFile(old).open(QIODevice::WriteOnly);
  ASSERT_TRUE(phototest::setModified(old, QDateTime::currentDateTime().addSecs(-7 * 3600)));
  prepare(tenCopies(), settings());
  EXPECT_TRUE(testutil::waitUntil([&] { return !exists(old); }));
  EXPECT_EQ(QDir(cache).entryList({"*.jpg"}, QDir::Files).size(), 3);  // the new pages stay
}

TEST(CachePruning, OldFilesGoFirstThenTheOldestBeyondTheLimit) {
  FlowEnv env;
  const QString cache = env.work() + "/prerender_cache";
  QDir().mkpath(cache + "/nested");
  const QDateTime now = QDateTime::currentDateTime();
  // Makes an empty file of the given age, reckoned from the same now that is handed to prune(), so
  // that the time the test itself takes does not shift any age.
  auto file = [&](const QString& name, qint64 ageSeconds) {
    const QString path = cache + "/" + name;
    QFile(path).open(QIODevice::WriteOnly);
    phototest::setModified(path, now.addSecs(-ageSeconds));
    return path;
  };
  QStringList fresh;
  for (int i = 0; i < 8; ++i) fresh.append(file(QString("pr_%1.jpg").arg(i), 60 * (i + 1)));  // pr_0 newest
  // One minute past six hours, while the fresh files are one to eight minutes old. It goes for its
  // age, before the limit on the number of files is applied.
  const QString expired = file("pr_old.jpg", 6 * 3600 + 60);
  // Older than the expired file, but its name does not end in .jpg: it is neither removed nor
  // counted towards the limit of five.
  const QString otherKind = file("fb_old.png", 7 * 3600);

  const int removed =
      PrintCacheFiles::prune(cache, ".jpg", 5, now.toMSecsSinceEpoch(), env.work().toStdString());
  EXPECT_EQ(removed, 4);  // the expired one, then the three oldest of eight
  EXPECT_FALSE(exists(expired));
  // The ages run from 60 s for pr_0 to 480 s for pr_7. With five allowed, pr_0 to pr_4 stay and
  // pr_5 to pr_7 go.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(exists(fresh[i]), i < 5) << i;
  EXPECT_TRUE(exists(otherKind));
  EXPECT_TRUE(QDir(cache + "/nested").exists());
}

}  // namespace
