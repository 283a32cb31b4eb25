// Printing a prepared job: the preview's choice, the print request, and the
// clean-up of the job's files after the delay.
#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>
#include <filesystem>
#include <qcoro/qcorotimer.h>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "tests/print_workflow/workflow_fixture.h"

namespace {

using namespace flowtest;

// Prints prepared jobs made of small real files through executePrint, and checks the preview
// request, the print request and the later removal of the files. Tests usually make a job with
// job(), set the fake preview's answer or the fake host's error, and wait for the result with
// print(). The fake host records what it is sent, and the manual clock decides when files are due
// for removal. Nothing is due until a test advances the clock by this delay, 300,000 ms or five
// minutes.
constexpr qint64 kCleanupDelayMs = 300'000;

// The flow is built from host, clock and preview, so they must stay declared before it. Tests keep
// their own handles to all three in order to steer a flow that already exists.
class Execution : public ::testing::Test {
 protected:
  FlowEnv env;
  FakePrintHost host;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000);
  std::shared_ptr<FakePreview> preview = std::make_shared<FakePreview>();
  std::unique_ptr<PrintingWorkflowOrchestrator> flow = orchestrator(host, clock, preview);
  QWidget screen;

  // executePrint skips the preview when the screen is not shown, so tests of the preview's answer
  // depend on this.
  void SetUp() override { screen.show(); }

  // Five page files and a pre-rendered cell in a print folder of the working folder.
  PreparedPrintJob job(bool landscape) const {
    // The folder name is fixed, so each call writes the same paths again. Tests that call job()
    // repeatedly rely on this to bring back files that were cleaned up or removed.
    const QString folder = env.work() + "/print_bg_42";
    QDir().mkpath(folder);
    PreparedPrintJob j;
    j.cacheKey = "k";
    for (int p = 0; p < 5; ++p) {
      // The number is padded to three digits: page_000.jpg to page_004.jpg.
      j.pagePaths.append(folder + QString("/page_%1.jpg").arg(p, 3, 10, QChar('0')));
      QFile f(j.pagePaths.back());
      f.open(QIODevice::WriteOnly);
      f.write("page");
    }
    const QString cell = folder + "/prerender_0000.jpg";
    QFile f(cell);
    f.open(QIODevice::WriteOnly);
    f.write("cell");
    // The folder itself is listed beside the cell, so allGone() is true only once the folder has
    // gone too.
    j.tempFiles = {cell, folder};
    j.isLandscape = landscape;
    // The sides are stored by length, not as width and height. Landscape makes the page 297 wide
    // and 210 high, portrait 210 by 297.
    j.paperShortMm = 210;
    j.paperLongMm = 297;
    j.rows = 3;
    j.cols = 2;
    return j;
  }

  BackgroundPrintSettings printSettings() const {
    BackgroundPrintSettings s = settings();
    s.dpi = 450;
    s.gammaCorrectionFactor = 1.2;
    return s;
  }

  // The printer's name also selects the stored settings that go with the request, so a test can
  // pass a name that has none.
  Result<int> print(const PreparedPrintJob& j, const QString& printer = "Office") {
    return finish(flow->executePrint(&screen, j, *settings().paper, printer, printSettings()));
  }

  bool allGone(const PreparedPrintJob& j) const {
    for (const QString& path : j.pagePaths + j.tempFiles)
      if (exists(path)) return false;
    return true;
  }
};

TEST_F(Execution, ChosenPagesGoInPageOrderWithThePrintersStoredSettings) {
  // The length is given so that the closing zero byte is kept: 2 + 15 + 1 = 18. Taking the text up
  // to its first zero would lose it.
  const QByteArray devmode("\x01\x02stored settings\x00", 18);
  ASSERT_TRUE(PrintPreferencesService::saveDevModeBytes("Office", devmode).isSuccess());
  const PreparedPrintJob j = job(true);
  // Answers with page 3 before page 1, so that sending pages in the order chosen would be noticed
  // below.
  preview->pick = [](const QStringList& pages) { return std::optional<QStringList>({pages[3], pages[1]}); };

  const Result<int> result = print(j);
  ASSERT_TRUE(result.isSuccess()) << result.error()->message.toStdString();
  EXPECT_EQ(result.value(), 2);  // the pages chosen, not the job's five

  ASSERT_EQ(preview->shown.size(), 1u);
  const PrintPreviewRequest& shown = preview->shown[0];
  EXPECT_EQ(shown.pagePaths, j.pagePaths);
  EXPECT_EQ(shown.dpi, 450);
  EXPECT_EQ(shown.gamma, 1.2);
  EXPECT_EQ(shown.rows, 3);
  EXPECT_EQ(shown.columns, 2);
  // The job is landscape, so its long side becomes the width.
  EXPECT_EQ(shown.pageWidthMm, 297);
  EXPECT_EQ(shown.pageHeightMm, 210);
  EXPECT_EQ(shown.printerName, "Office");

  ASSERT_EQ(host.printRequests.size(), 1u);
  EXPECT_EQ(host.printedPages(0), (QStringList{j.pagePaths[1], j.pagePaths[3]}));
  const engine::ValueMap& request = host.printRequests[0];
  EXPECT_EQ(request.at("printerName"), engine::Value("Office"));
  const engine::Value& paper = request.at("paperSize");
  EXPECT_EQ(*paper.find("id"), engine::Value("A4"));
  EXPECT_EQ(*paper.find("width"), engine::Value(int32_t(297)));
  EXPECT_EQ(*paper.find("height"), engine::Value(int32_t(210)));
  EXPECT_EQ(paper.find("vendorOptions"), nullptr);
  // The preview was told the job's 3 × 2 grid, but the printer gets 1 × 1 because each file is
  // already a whole page.
  EXPECT_EQ(request.at("rows"), engine::Value(int32_t(1)));
  EXPECT_EQ(request.at("columns"), engine::Value(int32_t(1)));
  EXPECT_EQ(request.at("copies"), engine::Value(int32_t(1)));
  EXPECT_EQ(request.at("gammaFactor"), engine::Value(1.2));
  EXPECT_EQ(request.at("devmodeBytes"), engine::Value(engine::Bytes(devmode.begin(), devmode.end())));

  // Every file of the job, printed or not, goes after the delay; the working folder stays.
  clock->advance(kCleanupDelayMs - 1000);
  EXPECT_TRUE(exists(j.pagePaths[0]));
  // The clock began at 1,000, so the first step took it to 300,000 and this one reaches 301,000,
  // exactly the delay after the print.
  clock->advance(1000);
  EXPECT_TRUE(testutil::waitUntil([&] { return allGone(j); }));
  EXPECT_TRUE(QDir(env.work()).exists());
}

TEST_F(Execution, EachPrintIsAnnouncedWithItsOwnTagBeforeItsPagesGo) {
  preview->pick = [](const QStringList& pages) { return std::optional<QStringList>({pages[0], pages[2]}); };
  std::vector<std::pair<int, QString>> announced;
  for (int run = 0; run < 2; ++run) {
    // Held in a named variable because the coroutine reaches its captures through the lambda
    // object, which must live until the task ends.
    const auto onSending = [&](int pages, QString tag) -> QCoro::Task<void> {
      // Before each announcement both counts match: 0 and 0, then 1 and 1. Had the pages gone
      // first, the host would be one ahead.
      EXPECT_EQ(host.printRequests.size(), announced.size()) << "announced after the pages went";
      announced.emplace_back(pages, tag);
      // Needed even with nothing to wait for: it is what makes this lambda a coroutine that
      // returns a finished task.
      co_return;
    };
    ASSERT_TRUE(finish(flow->executePrint(&screen, job(false), *settings().paper, "Office", printSettings(), onSending))
                    .isSuccess());
  }
  ASSERT_EQ(host.printRequests.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(announced[i].first, 2);
    EXPECT_EQ(host.printRequests[i].at("printTag"), engine::Value(announced[i].second.toStdString()));
  }
  EXPECT_NE(announced[0].second, announced[1].second);
}

// The caller keeps the print as pending on the disk before the pages go: they
// wait until its announcement has ended.
TEST_F(Execution, ThePagesWaitUntilTheAnnouncementHasEnded) {
  bool announced = false, held = true;
  const auto onSending = [&](int, QString) -> QCoro::Task<void> {
    announced = true;
    while (held) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  };
  // The task is kept instead of being finished at once, so the test can look at the host while the
  // announcement is still held.
  auto printing = flow->executePrint(&screen, job(false), *settings().paper, "Office", printSettings(), onSending);
  ASSERT_TRUE(testutil::waitUntil([&] { return announced; }));
  // Gives pages sent too early time to reach the host; checking at once could miss them.
  testutil::pump(50);
  EXPECT_TRUE(host.printRequests.empty()) << "the pages went before the announcement ended";
  held = false;
  // Must come after the release above, since the print cannot end while the announcement is held.
  EXPECT_TRUE(finish(std::move(printing)).isSuccess());
  EXPECT_EQ(host.printRequests.size(), 1u);
}

TEST_F(Execution, PortraitPrinterWithoutStoredSettingsSendsNoDevmode) {
  const Result<int> result = print(job(false), "Elsewhere");
  ASSERT_TRUE(result.isSuccess());
  ASSERT_EQ(host.printRequests.size(), 1u);
  const engine::Value& paper = host.printRequests[0].at("paperSize");
  EXPECT_EQ(*paper.find("width"), engine::Value(int32_t(210)));
  EXPECT_EQ(*paper.find("height"), engine::Value(int32_t(297)));
  // The key is absent altogether, not present with empty bytes.
  EXPECT_EQ(host.printRequests[0].count("devmodeBytes"), 0u);
  EXPECT_EQ(host.printedPages(0).size(), 5);
}

TEST_F(Execution, ClosedPreviewIsCancelledPrintsNothingAndStillCleansUp) {
  // Closing the preview and confirming it with no pages chosen must end the same way.
  for (const std::optional<QStringList>& answer : {std::optional<QStringList>(), std::optional<QStringList>(QStringList())}) {
    preview->pick = [answer](const QStringList&) { return answer; };
    // Made anew in each pass, because the clean-up of the pass before deleted the files.
    const PreparedPrintJob j = job(false);
    const Result<int> result = print(j);
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.error()->code, "CANCELLED");
    EXPECT_TRUE(host.printRequests.empty());
    clock->advance(kCleanupDelayMs);
    EXPECT_TRUE(testutil::waitUntil([&] { return allGone(j); }));
  }
}

TEST_F(Execution, HostErrorIsExecuteErrorAndLeavesTheFilesToTheJob) {
  host.printError = "PRINT_FAILED";
  const PreparedPrintJob j = job(false);
  const Result<int> result = print(j);
  ASSERT_TRUE(result.isFailure());
  EXPECT_EQ(result.error()->code, "EXECUTE_ERROR");
  EXPECT_TRUE(result.error()->message.contains("Failed to print any pages")) << result.error()->message.toStdString();
  // Unlike a cancelled preview, a failed print schedules no removal, so the job's files remain
  // valid.
  EXPECT_EQ(flow->pendingCleanups(), 0);
  EXPECT_TRUE(j.isFilesValid());

  // No room for the print file: said in the interface's words.
  host.printError = "DISK_FULL";
  // This host code keeps its own name in the result, whereas PRINT_FAILED above was turned into
  // EXECUTE_ERROR.
  const Result<int> full = print(job(false));
  ASSERT_TRUE(full.isFailure());
  EXPECT_EQ(full.error()->code, "DISK_FULL");
  EXPECT_EQ(full.error()->message, loc::tr("שגיאה בהדפסה: {0}", loc::tr("אין מספיק מקום פנוי בדיסק")));
}

// A page file gone before the print is named, isolated, in the interface's language.
TEST_F(Execution, APageFileThatCannotBeReadIsNamedInTheInterfacesLanguage) {
  for (const bool english : {false, true}) {
    SCOPED_TRACE(english ? "en" : "he");
    AppLocale::setEnglish(english);
    const PreparedPrintJob j = job(false);
    // One unreadable page out of five stops the whole print: the host must receive no request, not
    // the other four pages.
    ASSERT_TRUE(QFile::remove(j.pagePaths[2]));
    const Result<int> result = print(j);
    ASSERT_TRUE(result.isFailure());
    EXPECT_EQ(result.error()->message,
              loc::tr("שגיאה בהדפסה: {0}", loc::tr("לא ניתן לקרוא את קובץ הדף {0}", loc::isolatedPath(j.pagePaths[2]))));
    EXPECT_TRUE(host.printRequests.empty());
  }
  // The language is shared by the whole program, so it is put back for the tests that follow.
  AppLocale::setEnglish(false);
}

TEST_F(Execution, ScreenNoLongerShownPrintsEveryPageWithoutPreview) {
  screen.hide();
  const PreparedPrintJob j = job(false);
  ASSERT_TRUE(print(j).isSuccess());
  EXPECT_TRUE(preview->shown.empty());
  EXPECT_EQ(host.printedPages(0), j.pagePaths);
}

TEST_F(Execution, CleanUpDeletesNothingOutsideTheWorkingFolderNorThroughLinks) {
  namespace fs = std::filesystem;
  // A file and a folder beside the working folder that a job names or links to.
  const QString outsideFile = env.dir.filePath("keep.jpg");
  const QString outsideFolder = env.dir.filePath("keep_folder");
  QDir().mkpath(outsideFolder);
  QFile(outsideFile).open(QIODevice::WriteOnly);
  QFile(outsideFolder + "/inner.jpg").open(QIODevice::WriteOnly);

  PreparedPrintJob j = job(false);
  const QString folder = QFileInfo(j.pagePaths[0]).path();
  // Puts a way out of the working folder inside the folder to be deleted. The clean-up meets it
  // twice: through the path listed below and when it removes the folder.
  fs::create_directory_symlink(outsideFolder.toStdString(), (folder + "/linked").toStdString());
  j.tempFiles.prepend(outsideFile);
  j.tempFiles.prepend(folder + "/linked/inner.jpg");

  ASSERT_TRUE(print(j).isSuccess());
  clock->advance(kCleanupDelayMs);
  // Waits for the folder and not for allGone(), which could never become true here because the
  // outside file is listed in the job and must stay.
  EXPECT_TRUE(testutil::waitUntil([&] { return !exists(folder); }));
  EXPECT_TRUE(exists(outsideFile));
  EXPECT_TRUE(exists(outsideFolder + "/inner.jpg"));
}

}  // namespace
