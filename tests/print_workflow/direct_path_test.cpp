// The direct path: every page rendered into a fresh folder without caches,
// then previewed and printed.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QWidget>

#include "app/core/services/service_locator.h"
#include "tests/host_grid/grid_fixture.h"
#include "tests/photos/photo_test_pictures.h"
#include "tests/print_workflow/failing_sources.h"
#include "tests/print_workflow/workflow_fixture.h"

namespace {

using namespace flowtest;

// Runs printImagesWithLayoutAdvanced through an orchestrator wired to a fake host, a fake preview
// and a manual clock, then checks what reached each of them. A test builds its input with
// request(), waits for the outcome with finish() and reads the grid and print requests the host
// recorded. Pages go to the grid first, then to the preview, then to the printer, so the tests of
// cancelled or failed prints check that the later stages saw nothing. The recordings add up over a
// test, which is why the tests that print twice compare counts or index the requests.
class DirectPath : public ::testing::Test {
 protected:
  FlowEnv env;
  FakePrintHost host;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000);
  std::shared_ptr<FakePreview> preview = std::make_shared<FakePreview>();
  // Declared after host, clock and preview because members are initialised in this order and the
  // flow is built from them. It is also destroyed before them.
  std::unique_ptr<PrintingWorkflowOrchestrator> flow = orchestrator(host, clock, preview);
  QWidget screen;

  void SetUp() override { screen.show(); }

  // A page holds 2 × 2 = 4 cells, so five copies need two pages and two copies need one. The
  // request points at the fixture's screen and must not outlive it.
  DirectPrintRequest request(QList<ImageItem> photos) {
    DirectPrintRequest r;
    r.context = &screen;
    r.images = std::move(photos);
    r.rows = 2;
    r.columns = 2;
    r.dpi = 100;
    r.gamma = 0.9;
    r.marginsMm = settings().marginsMm();
    r.paper = *settings().paper;
    r.printerName = "Office";
    return r;
  }
};

TEST_F(DirectPath, RendersEveryPageIntoAFreshFolderAndPrints) {
  const QString red = env.photo("red.jpg", Qt::red);
  const QList<ImageItem> photos{photoItem("A", red, 5)};
  ProgressLog progress;
  DirectPrintRequest r = request(photos);
  r.onProgress = progress.callback();

  // The same request runs twice, so pages reused from the first print would show as a missing grid
  // request or as a shared folder.
  for (int run = 0; run < 2; ++run) {
    const Result<int> result = finish(flow->printImagesWithLayoutAdvanced(r));
    ASSERT_TRUE(result.isSuccess()) << result.error()->message.toStdString();
    EXPECT_EQ(result.value(), 2);  // every page the preview offered
  }
  // No cache: both prints render both pages, each into a folder of its own.
  ASSERT_EQ(host.gridRequests.size(), 2u);
  const QStringList first = host.gridList(0, "outputPaths");
  const QStringList second = host.gridList(1, "outputPaths");
  ASSERT_EQ(first.size(), 2);
  ASSERT_EQ(second.size(), 2);
  // Both checks are needed: a name starting with "print_bg_" also starts with "print_", so the
  // first alone would accept a folder of that other kind.
  EXPECT_TRUE(QFileInfo(first[0]).dir().dirName().startsWith("print_"));
  EXPECT_FALSE(QFileInfo(first[0]).dir().dirName().startsWith("print_bg_"));
  EXPECT_NE(QFileInfo(first[0]).dir(), QFileInfo(second[0]).dir());
  // One entry per copy, not per photo: the five copies repeat the same path.
  EXPECT_EQ(host.gridList(0, "imagePaths"), QStringList(5, red));
  EXPECT_TRUE(env.workEntries("page_cache").isEmpty());

  ASSERT_EQ(host.printRequests.size(), 2u);
  EXPECT_EQ(host.printedPages(0), first);
  EXPECT_EQ(host.printRequests[0].at("gammaFactor"), engine::Value(0.9));
  EXPECT_EQ(progress.reports.back().stage, "Complete");

  // Moving the clock makes the files due; their removal is then waited for. The list empties only
  // when the folders of both runs are gone.
  clock->advance(300'000);
  EXPECT_TRUE(testutil::waitUntil([&] { return env.workEntries("print_").isEmpty(); }));
}

// The progress counts the pages made, however slowly they come.
TEST_F(DirectPath, ProgressCountsThePagesMade) {
  // Makes the fake host take many polls over each page, so the same count can be reported several
  // times in a row.
  host.pollsPerPage = 30;
  ProgressLog progress;
  DirectPrintRequest r = request({photoItem("A", env.photo("red.jpg", Qt::red), 5)});
  r.onProgress = progress.callback();
  const Result<int> result = finish(flow->printImagesWithLayoutAdvanced(r));
  ASSERT_TRUE(result.isSuccess()) << result.error()->message.toStdString();
  std::vector<int> made;
  // Keeps a count only when it differs from the last one kept, so reports of 0, 0, 0, 1, 1 become
  // 0, 1.
  for (const ProgressLog::Report& report : progress.reports)
    if (report.stage == "Creating print pages..." && (made.empty() || made.back() != report.current)) {
      EXPECT_EQ(report.total, 2);
      made.push_back(report.current);
    }
  // Five copies make two pages, and this stage reports 0 and then 1. A skipped count, a step back
  // or a 2 in this stage would fail here.
  EXPECT_EQ(made, (std::vector<int>{0, 1}));
}

// The compositors read neither every kind of picture nor a damaged one: each
// cell is drawn from its photo's print copy (JPEG, upright), and a photo no
// copy can be had of is named and takes no cell, frame and all; with no photo
// left, nothing is composed or printed.
TEST_F(DirectPath, CellsAreDrawnFromPrintCopiesAndAPhotoWithoutOneIsLeftOut) {
  // The plain pointer is taken before ownership moves to the locator, so the test can still set
  // the fault on the registered provider.
  auto owned = std::make_unique<FailingSources>(PrintSourceProvider::Options{env.work() + "/sources", 4});
  FailingSources* sources = owned.get();
  ServiceLocator::registerSingleton<PrintSourceProvider>(std::move(owned));
  QImage red(120, 90, QImage::Format_RGB32);
  red.fill(Qt::red);
  const QString heic = QDir(env.dir.path()).filePath("red.heic");
  ASSERT_TRUE(phototest::writeHeic(heic, red));
  const QString lost = env.photo("lost.webp", Qt::yellow);
  // Only the photo that will be left out asks for this frame type here, so a frame path reaching
  // the grid would have come from it.
  ASSERT_TRUE(finish(env.frames->setFrameFileForType(FrameType::Landscape, env.photo("frame.png", Qt::black)))
                  .isSuccess());
  ImageItem framedLost = photoItem("L", lost, 2);
  framedLost.frameType = FrameType::Landscape;
  // The fault is aimed at this one path; the other photos must still get their copies.
  sources->photo = lost;
  sources->fault = FailingSources::Fault::NoPicture;

  DirectPrintRequest r = request({photoItem("H", heic, 1), framedLost, photoItem("W", env.photo("green.webp", Qt::green), 1),
                                  photoItem("T", env.photo("blue.tiff", Qt::blue), 1)});
  QStringList named;
  r.onLeftOut = [&](const QStringList& photos) { named = photos; };
  const Result<int> result = finish(flow->printImagesWithLayoutAdvanced(r));
  ASSERT_TRUE(result.isSuccess()) << result.error()->message.toStdString();

  const QStringList handed = host.gridList(0, "imagePaths");
  // Stops the test on a wrong count, because the loop below indexes three entries.
  ASSERT_EQ(handed.size(), 3) << "no cell for the photo left out";
  const QColor drawn[] = {Qt::red, Qt::green, Qt::blue};
  // The cells keep the order of the request with the lost photo skipped: red, green, blue. Colours
  // are compared loosely since the copies are JPEG.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(QImageReader(handed[k]).format(), "jpeg") << k;
    const QImage picture(handed[k]);
    ASSERT_FALSE(picture.isNull()) << k;
    EXPECT_TRUE(gridtest::near(picture.pixelColor(picture.width() / 2, picture.height() / 2), drawn[k])) << k;
  }
  EXPECT_EQ(host.gridList(0, "framePaths"), QStringList(3, QString()));
  // Three cells fit one page of four. With the lost photo's two copies there would be five cells
  // and two pages.
  EXPECT_EQ(host.gridList(0, "outputPaths").size(), 1);
  // Named once, although two copies of it were asked for.
  EXPECT_EQ(named, QStringList{lost});

  // The lost photo alone: named, and nothing goes to the compositor or the printer.
  named.clear();
  r.images = {framedLost};
  const Result<int> none = finish(flow->printImagesWithLayoutAdvanced(r));
  ASSERT_TRUE(none.isFailure());
  EXPECT_EQ(none.error()->code, "ALL_LEFT_OUT");
  EXPECT_EQ(named, QStringList{lost});
  // Both counts still stand at one from the first print, so the second added nothing.
  EXPECT_EQ(host.gridRequests.size(), 1u);
  EXPECT_EQ(host.printRequests.size(), 1u);
}

TEST_F(DirectPath, ClosedPreviewIsCancelledAndPrintsNothing) {
  // An answer without a value stands for a preview closed without a choice.
  preview->pick = [](const QStringList&) { return std::optional<QStringList>(); };
  const Result<int> result =
      finish(flow->printImagesWithLayoutAdvanced(request({photoItem("A", env.photo("a.jpg", Qt::red), 2)})));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error()->code, "CANCELLED");
  EXPECT_TRUE(host.printRequests.empty());
}

// A print cancelled (or replaced) while its pages were made, by a compositor
// that took long, opens no preview once they are made, and sends nothing.
TEST_F(DirectPath, PrintCancelledWhileItsPagesWereMadeOpensNoPreview) {
  DirectPrintRequest r = request({photoItem("A", env.photo("a.jpg", Qt::red), 2)});
  // Turns true once the host has received the grid request, so the print is cancelled after
  // composing has begun but before the preview.
  r.isCancelled = [this] { return !host.gridRequests.empty(); };
  const Result<int> result = finish(flow->printImagesWithLayoutAdvanced(r));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error()->code, "CANCELLED");
  EXPECT_TRUE(preview->shown.empty());
  EXPECT_TRUE(host.printRequests.empty());
}

TEST_F(DirectPath, EmptyListIsRefusedBeforeAnyFolderIsMade) {
  const QString red = env.photo("red.jpg", Qt::red);
  // Two ways to have nothing to print: no photos at all, and a photo with zero copies.
  for (const QList<ImageItem>& photos : {QList<ImageItem>{}, QList<ImageItem>{photoItem("A", red, 0)}}) {
    const Result<int> result = finish(flow->printImagesWithLayoutAdvanced(request(photos)));
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.error()->code, "NO_IMAGES");
  }
  EXPECT_TRUE(env.workEntries("print_").isEmpty());
  EXPECT_TRUE(host.gridRequests.empty());
}

TEST_F(DirectPath, FailedGridRunIsGridError) {
  host.failRunWith = "compositor crashed";
  const Result<int> result =
      finish(flow->printImagesWithLayoutAdvanced(request({photoItem("A", env.photo("a.jpg", Qt::red), 2)})));
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error()->code, "GRID_ERROR");
  // The host's own text must survive inside the reported message.
  EXPECT_TRUE(result.error()->message.contains("compositor crashed"));
  EXPECT_TRUE(host.printRequests.empty());
}

}  // namespace
