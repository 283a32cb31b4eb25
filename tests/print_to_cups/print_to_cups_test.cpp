// The print panel over a private CUPS server: the paper a new profile starts
// on, and prints that go through the real preview to a printer.
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QDir>
#include <QFile>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/core/localization/tr.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/features/printing/presentation/native_paper_selector.h"
#include "app/features/printing/presentation/preview_page_card.h"
#include "app/features/printing/presentation/print_preview_dialog.h"
#include "app/features/printing/presentation/print_preview_dialog_state.h"
#include "app/features/printing/presentation/print_progress_dialog.h"
#include "app/features/printing/presentation/print_sidebar.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/features/printing/services/pending_print_settler.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/printing/services/printing_workflow_orchestrator.h"
#include "app/features/stats/event_stats_service.h"
#include "app/shared/progress_dialog_content.h"
#include "app/shared/small_progress_ring.h"
#include "host/page_printing.h"
#include "host/platform/print_system.h"
#include "tests/support/app_window.h"
#include "tests/support/cups_print_fixture.h"
#include "tests/support/timed_file_hold.h"
#include "tests/support/test_util.h"

namespace {

// While the operator looks at the pages, another page is copied over the
// first page's file; then every page is printed.
struct FirstPageReplacedDuringPreview : PrintPreview {
  QCoro::Task<std::optional<QStringList>> show(PrintPreviewRequest request) override {
    if (request.pagePaths.size() >= 2) {
      QFile::remove(request.pagePaths[0]);
      QFile::copy(request.pagePaths[1], request.pagePaths[0]);
    }
    co_return std::optional<QStringList>(request.pagePaths);
  }
};

class PrintToCups : public CupsPrintTest {
 protected:
  QList<ImageItem> photos(int count) {
    QList<ImageItem> out;
    for (int i = 0; i < count; ++i) {
      QImage picture(300, 400, QImage::Format_RGB32);
      picture.fill(QColor::fromHsv(i * 36 % 360, 200, 220));
      const QString path = dir.filePath(QStringLiteral("photo_%1.jpg").arg(i));
      EXPECT_TRUE(picture.save(path));
      ImageItem item;
      item.id = QStringLiteral("P%1").arg(i);
      item.path = path;
      item.dimensions = QSizeF(300, 400);
      item.orientation = ImageOrientation::Portrait;
      item.duplicateCount = 1;
      out.append(item);
    }
    return out;
  }

  // Prints every page of each preview that opens, as an operator would,
  // until the print has ended; the number of previews.
  int printEveryPreview(QWidget* window, PrintSidebar* panel) {
    int previews = 0;
    QPointer<PrintPreviewDialog> last;
    const auto printOpenPreview = [&] {
      auto* preview = window->findChild<PrintPreviewDialog*>();
      if (!preview || preview == last || preview->state().pageCount() == 0) return;
      last = preview;
      ++previews;
      testutil::pump(50);
      preview->printButton()->click();
    };
    testutil::waitUntil([&] {
      printOpenPreview();
      return previews > 0 && !panel->state().isPrinting() && !panel->progressDialog().isOpen() &&
             !window->findChild<PrintPreviewDialog*>();
    }, testutil::kRealWorkMs);
    // A late second preview would open now.
    testutil::waitUntil([&] {
      printOpenPreview();
      return false;
    }, 2000);
    testutil::waitUntil([&] { return !panel->state().isPrinting(); }, testutil::kRealWorkMs);
    return previews;
  }

  // A shown print panel with its printer and paper loaded.
  PrintSidebar* loadedPanel(const QList<ImageItem>& images, QWidget* parent) {
    auto* panel = new PrintSidebar(images, false, {}, parent);
    panel->resize(PrintSidebar::kWidth, 880);
    panel->show();
    PrintSidebarState& state = panel->state();
    EXPECT_TRUE(testutil::waitUntil([&] {
      return state.selectedPrinter() && state.selectedPaper() && !state.loadingPapers();
    }, testutil::kRealWorkMs));
    return panel;
  }
};

// A new profile with a PDF printer (cups-pdf's own driver) whose default
// paper is A4: the panel starts on A4, not on the first of its 65 papers, and
// says it is loading, never "no papers", until the papers arrive.
TEST_F(PrintToCups, NewProfileStartsOnThePrintersDefaultPaper) {
  const std::string cupsPdf = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
  if (!std::filesystem::exists(cupsPdf)) GTEST_SKIP() << "printer-driver-cups-pdf is not installed";
  ASSERT_TRUE(cups.addPrinter("PDF", {}, cupsPdf));
  ASSERT_TRUE(cups.setServerDefault("PDF"));
  ASSERT_TRUE(PrintPreferencesService::save(PrintPreferences{}).isSuccess());  // nothing remembered

  testutil::AppWindow window(false, {1200, 800});
  auto* panel = new PrintSidebar({}, false, {}, window.root);
  panel->resize(PrintSidebar::kWidth, 780);
  panel->show();
  NativePaperSelector* selector = panel->paperSelector();
  ASSERT_NE(selector, nullptr);
  EXPECT_TRUE(selector->loadingRing()->isVisible());
  EXPECT_FALSE(selector->emptyText()->isVisible());

  PrintSidebarState& state = panel->state();
  ASSERT_TRUE(testutil::waitUntil([&] {
    EXPECT_FALSE(selector->emptyText()->isVisible());
    return state.selectedPaper() && !state.loadingPapers();
  }, testutil::kRealWorkMs));
  EXPECT_EQ(state.selectedPrinter()->name, "PDF");
  EXPECT_GT(state.papers().size(), 40);
  EXPECT_EQ(state.selectedPaper()->id, "iso_a4_210x297mm");
  EXPECT_EQ(state.selectedPaper()->width, 210);
  EXPECT_EQ(state.selectedPaper()->height, 297);
  EXPECT_FALSE(selector->loadingRing()->isVisible());
}

// Ten photos: the real preview shows both pages, the operator keeps page 2,
// and one A4 page reaches the printer.
TEST_F(PrintToCups, ChosenPageReachesThePrinterAndIsCounted) {
  testutil::AppWindow window(false, {1200, 900});
  PrintSidebar* panel = loadedPanel(photos(10), window.root);
  PrintSidebarState& state = panel->state();
  EXPECT_EQ(state.selectedPaper()->id, "iso_a4_210x297mm");
  EXPECT_EQ(state.rows(), 4);
  EXPECT_EQ(state.cols(), 2);

  // The panel's background preparation has the job ready, so Print takes the
  // prepared path: the preview first, then the pages go to the host.
  const QString key = *finish(ServiceLocator::get<PrintingWorkflowOrchestrator>().buildCacheKey(
      state.printImages(), state.currentBgSettings().copyWith(state.computePaperForPrint(), state.gammaCorrectionFactor())));
  ASSERT_TRUE(testutil::waitUntil([&] { return ServiceLocator::get<BackgroundPrintPreparer>().isReady(key); },
                                  testutil::kRealWorkMs));

  const int jobsBefore = cups.lastJobId();
  QStringList shown;
  bool previewPrinted = false;
  bool sendingAfterPreview = false;
  QObject::connect(&panel->progressDialog(), &PrintProgressDialog::messageShown, [&](const QString& message) {
    shown.append(message);
    if (message == loc::tr("שולח להדפסה...") && previewPrinted) sendingAfterPreview = true;
  });
  panel->printButton()->click();
  PrintPreviewDialog* preview = nullptr;
  ASSERT_TRUE(testutil::waitUntil([&] { return (preview = window.root->findChild<PrintPreviewDialog*>()); }, testutil::kRealWorkMs));
  ASSERT_TRUE(testutil::waitUntil([&] { return preview->state().pageCount() == 2; }, testutil::kRealWorkMs));
  const auto click = [&](int page) {
    QTest::mouseClick(preview->card(page), Qt::LeftButton, {}, preview->card(page)->pageRect().center());
  };
  if (preview->state().isSelected(0)) click(0);
  if (!preview->state().isSelected(1)) click(1);
  ASSERT_EQ(preview->state().selectedCount(), 1);
  ASSERT_TRUE(preview->state().isSelected(1));
  testutil::pump(50);
  previewPrinted = true;
  preview->printButton()->click();

  ASSERT_TRUE(testutil::waitUntil([&] { return cups.lastJobId() > jobsBefore; }, testutil::kRealWorkMs));
  ASSERT_TRUE(cups.waitForJob(cups.lastJobId()));
  EXPECT_EQ(pdfPageCount(cups.outputFile("Magnets").string()), 1);
  ASSERT_TRUE(testutil::waitUntil([&] { return !state.isPrinting(); }, testutil::kRealWorkMs));
  EXPECT_EQ(ServiceLocator::get<EventStatsService>().stats().pagesPrinted, 1);
  // While the host made the print file, after the preview, the dialog said the pages were being sent.
  EXPECT_TRUE(sendingAfterPreview) << shown.join(QStringLiteral(" | ")).toStdString();
}

// Print, Cancel while the pages are being prepared, Print again before that
// preparation ends: one preview, one job, one print counted.
TEST_F(PrintToCups, CancelledPrintStaysCancelledWhenPrintIsPressedAgain) {
  testutil::AppWindow window(false, {1200, 900});
  PrintSidebar* panel = loadedPanel(photos(24), window.root);  // 3 pages of 4 x 2
  PrintProgressDialog& progress = panel->progressDialog();
  const int jobsBefore = cups.lastJobId();

  panel->printButton()->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return progress.isOpen() && progress.content(); }, testutil::kRealWorkMs));
  // Still preparing: no preview yet (a job ready before Print would leave nothing to cancel).
  ASSERT_NE(progress.content()->message(), loc::tr("מכין תצוגה מקדימה..."));
  ASSERT_EQ(window.root->findChild<PrintPreviewDialog*>(), nullptr);
  progress.content()->cancelButton()->click();
  ASSERT_TRUE(panel->printButton()->isEnabled());
  panel->printButton()->click();

  EXPECT_EQ(printEveryPreview(window.root, panel), 1);
  ASSERT_TRUE(testutil::waitUntil([&] { return cups.lastJobId() > jobsBefore; }, testutil::kRealWorkMs));
  EXPECT_EQ(cups.jobsSince(kPrinter, jobsBefore), 1);
  EXPECT_EQ(ServiceLocator::get<EventStatsService>().stats().pagesPrinted, 3);
}

// A compositor standing in for tilepress: it writes each page slowly (whole,
// under its name once written), notes each run's process and each page it
// made, and while the hold file exists waits after each page.
struct SlowCompositor {
  explicit SlowCompositor(const QDir& dir)
      : script(dir.filePath("slow_compositor")), runsFile(dir.filePath("runs.txt")),
        pagesFile(dir.filePath("pages.txt")), holdFile(dir.filePath("hold")), page(dir.filePath("page.jpg")) {
    QImage(120, 170, QImage::Format_RGB32).save(page);
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write(("#!/bin/sh\n"
                "echo $$ >> '" + runsFile + "'\n"
                "sed -n '/^\\[outputs\\]/,/^\\[/p' \"$1\" | grep -v '^\\[' | while IFS= read -r out; do\n"
                "  sleep 0.3\n"
                "  cp '" + page + "' \"$out.part\" && mv \"$out.part\" \"$out\" && echo \"${out##*/}\" >> '" + pagesFile + "'\n"
                "  while [ -e '" + holdFile + "' ]; do sleep 0.05; done\n"
                "done\n").toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  static QStringList lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  QStringList runs() const { return lines(runsFile); }
  QStringList pages() const { return lines(pagesFile); }
  void hold(bool on) {
    if (on) {
      QFile(holdFile).open(QIODevice::WriteOnly);
    } else {
      QFile::remove(holdFile);
    }
  }

  QString script, runsFile, pagesFile, holdFile, page;
};

// Print right after the background preparation began, Cancel in the preview
// and Print again, then Cancel while other pages are composed and Print
// again: each page is composed once, the cancelled compositor ends at once,
// and nothing already made is made again.
TEST_F(PrintToCups, EachPageIsComposedOnceAcrossPrintsAndCancels) {
  SlowCompositor slow{QDir(dir.path())};
  host.jobs = std::make_unique<host::GridJobTable>(gridtest::GridChannel::defaultOptions(slow.script.toStdString()));
  host.ctx.gridJobs = host.jobs.get();
  testutil::AppWindow window(false, {1200, 900});
  QList<ImageItem> images = photos(24);  // 3 pages of 4 x 2
  PrintSidebar* panel = loadedPanel(images, window.root);
  PrintSidebarState& state = panel->state();
  PrintProgressDialog& progress = panel->progressDialog();
  const auto preview = [&](int pages) {
    PrintPreviewDialog* shown = nullptr;
    testutil::waitUntil([&] {
      shown = window.root->findChild<PrintPreviewDialog*>();
      return shown && shown->state().pageCount() == pages;
    }, testutil::kRealWorkMs);
    return shown;
  };
  const auto closePreview = [&](PrintPreviewDialog* shown) {
    shown->cancelButton()->click();
    EXPECT_TRUE(testutil::waitUntil([&] {
      return !state.isPrinting() && !window.root->findChild<PrintPreviewDialog*>();
    }, testutil::kRealWorkMs));
  };

  ASSERT_TRUE(testutil::waitUntil([&] { return !slow.runs().isEmpty(); }, testutil::kRealWorkMs))
      << "the panel prepares in the background";
  panel->printButton()->click();
  PrintPreviewDialog* shown = preview(3);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(slow.pages(), (QStringList{"page_000.jpg", "page_001.jpg", "page_002.jpg"}));
  EXPECT_EQ(slow.runs().size(), 1) << "the print joined the background preparation";
  closePreview(shown);

  // Closed without printing, and printed again: every page comes from the cache.
  panel->printButton()->click();
  shown = preview(3);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(slow.pages().size(), 3);
  EXPECT_EQ(slow.runs().size(), 1);
  closePreview(shown);

  // Other pages: Cancel while they are composed, and Print again.
  slow.hold(true);
  for (ImageItem& photo : images) photo.duplicateCount = 2;  // 6 pages
  panel->setParams(images, false, {});
  ASSERT_TRUE(testutil::waitUntil([&] { return slow.pages().size() == 4; }, testutil::kRealWorkMs));
  panel->printButton()->click();
  // Preparing: the run it joined may already have reported a page, and
  // under load may do so before this looks.
  ASSERT_TRUE(testutil::waitUntil([&] {
    if (!progress.isOpen() || !progress.content()) return false;
    const QString message = progress.content()->message();
    return !message.isEmpty() && message != loc::tr("מכין תצוגה מקדימה...") && message != loc::tr("שולח להדפסה...");
  }, testutil::kRealWorkMs)) << (progress.content() ? progress.content()->message().toStdString() : std::string());
  progress.content()->cancelButton()->click();
  const QStringList cancelledRuns = slow.runs();
  EXPECT_TRUE(testutil::waitUntil([&] {
    for (const QString& pid : cancelledRuns)
      if (gridtest::processAlive(pid.toInt())) return false;
    return true;
  })) << "the cancelled compositor is still running";
  slow.hold(false);
  ASSERT_TRUE(testutil::waitUntil([&] { return !state.isPrinting(); }, testutil::kRealWorkMs));
  panel->printButton()->click();
  shown = preview(6);
  ASSERT_NE(shown, nullptr);
  QStringList made = slow.pages().mid(3);
  EXPECT_EQ(made.size(), 6) << made.join(' ').toStdString();
  EXPECT_EQ(made.removeDuplicates(), 0) << "a page was composed twice";
  closePreview(shown);
}

// The home screen's cells report the size they are shown at as they are
// built, which goes on while the background preparation makes the copies and
// composes: the pages stay the same, so Print joins that run instead of
// stopping it and composing the rest again, whether it comes while the
// copies are still being made or while the pages are composed.
class PrintJoins : public PrintToCups, public ::testing::WithParamInterface<bool> {};

TEST_P(PrintJoins, TheRunOfItsPagesWhileTheHomeCellsReportTheirSizes) {
  const bool copiesBeingMade = GetParam();
  SlowCompositor slow{QDir(dir.path())};
  host.jobs = std::make_unique<host::GridJobTable>(gridtest::GridChannel::defaultOptions(slow.script.toStdString()));
  host.ctx.gridJobs = host.jobs.get();
  QList<ImageItem> images = photos(24);  // 3 pages of 4 x 2
  // The copies are made while the print copies' folder answers; it is
  // known before the hold, as it is once the program has started.
  ServiceLocator::get<PrintSourceProvider>().peekFastBakePath(images[0].path, 1);
  std::optional<testutil::TimedFileHold> copying;
  if (copiesBeingMade) copying.emplace(PrintSourceProvider::kCacheFolderName);
  slow.hold(!copiesBeingMade);
  testutil::AppWindow window(false, {1200, 900});
  PrintSidebar* panel = loadedPanel(images, window.root);
  PrintProgressDialog& progress = panel->progressDialog();
  if (copiesBeingMade) {
    ASSERT_TRUE(testutil::waitUntil([&] {
      return copying->waiting() > 0 && ServiceLocator::get<BackgroundPrintPreparer>().isPreparing();
    }, testutil::kRealWorkMs)) << "the panel makes the copies in the background";
  } else {
    ASSERT_TRUE(testutil::waitUntil([&] { return slow.pages().size() == 1; }, testutil::kRealWorkMs))
        << "the panel composes in the background";
  }

  for (ImageItem& photo : images) photo.editorViewportSize = QSizeF(166, 125);
  panel->setParams(images, false, {});
  panel->printButton()->click();
  if (copiesBeingMade) {
    // The print's own look at the photos waits for the same copies.
    ASSERT_TRUE(testutil::waitUntil([&] {
      return progress.content() &&
             progress.content()->message() == loc::tr("מכין תמונות להדפסה: {0} מתוך {1}", QStringLiteral("0"),
                                                      QStringLiteral("24"));
    }, testutil::kRealWorkMs)) << (progress.content() ? progress.content()->message().toStdString() : std::string());
    copying->release();
    EXPECT_FALSE(copying->expired()) << "the window's thread waited for the copies";
  }
  // The print follows a composition of the 3 pages: the one it joined, or its own.
  const auto composing = [&] {
    if (!progress.content()) return false;
    for (int made = 0; made <= 3; ++made)
      if (progress.content()->message() == loc::tr("מרכיב עמודים להדפסה: {0} מתוך {1}", made, 3)) return true;
    return false;
  };
  ASSERT_TRUE(testutil::waitUntil(composing, testutil::kRealWorkMs))
      << (progress.content() ? progress.content()->message().toStdString() : std::string());
  slow.hold(false);
  PrintPreviewDialog* shown = nullptr;
  ASSERT_TRUE(testutil::waitUntil([&] {
    shown = window.root->findChild<PrintPreviewDialog*>();
    return shown && shown->state().pageCount() == 3;
  }, testutil::kRealWorkMs));
  EXPECT_EQ(slow.runs().size(), 1) << "the print joined the background preparation";
  EXPECT_EQ(slow.pages(), (QStringList{"page_000.jpg", "page_001.jpg", "page_002.jpg"}));
  shown->cancelButton()->click();
  EXPECT_TRUE(testutil::waitUntil([&] { return !panel->state().isPrinting(); }, testutil::kRealWorkMs));
}

INSTANTIATE_TEST_SUITE_P(PrintToCups, PrintJoins, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WhileTheCopiesAreStillBeingMade" : "WhileThePagesAreComposed";
                         });

// A queue that rejects jobs: the preview opens once, and the operator reads
// what CUPS said in the interface's language; nothing is counted.
TEST_F(PrintToCups, RejectingQueueIsNamedWithoutASecondPreview) {
  testutil::AppWindow window(false, {1200, 900});
  PrintSidebar* panel = loadedPanel(photos(4), window.root);
  std::vector<QString> errors;
  QObject::connect(&panel->state(), &PrintSidebarState::messageRequested,
                   [&](PrintSidebarState::MessageKind kind, const QString& text) {
                     if (kind == PrintSidebarState::MessageKind::Error) errors.push_back(text);
                   });
  ASSERT_TRUE(cups.reject(kPrinter));
  panel->printButton()->click();
  EXPECT_EQ(printEveryPreview(window.root, panel), 1);
  const QString refused =
      loc::tr("המדפסת {0} אינה מקבלת כעת עבודות הדפסה", QChar(0x2068) + QString::fromLatin1(kPrinter) + QChar(0x2069));
  EXPECT_EQ(errors, std::vector<QString>{loc::tr("שגיאה בהדפסה: {0}", refused)});
  EXPECT_EQ(ServiceLocator::get<EventStatsService>().stats().pagesPrinted, 0);
}

// The page preview shows what the preparation made; a page file replaced
// before the print is not sent as it is: nothing reaches the printer, and the
// operator reads why (the print panel then renders the pages again).
TEST_F(PrintToCups, APageReplacedDuringThePreviewIsNotSent) {
  testutil::AppWindow window(false, {1200, 900});
  PrintingWorkflowOrchestrator::Dependencies deps;
  deps.preview = std::make_shared<FirstPageReplacedDuringPreview>();
  PrintingWorkflowOrchestrator flow(std::move(deps));
  const BackgroundPrintSettings settings = a4Grid(150);
  const auto prepared = finish(flow.prepareForPrint(photos(12), {}, settings));
  ASSERT_TRUE(prepared && prepared->isSuccess());
  ASSERT_EQ(prepared->value().pagePaths.size(), 2);

  const int jobsBefore = cups.lastJobId();
  const auto sent = finish(flow.executePrint(QPointer<QWidget>(window.root), prepared->value(), a4(),
                                             QString::fromLatin1(kPrinter), settings));
  ASSERT_TRUE(sent && sent->isFailure());
  EXPECT_EQ(sent->error()->code, "PAGE_CHANGED");
  EXPECT_EQ(sent->error()->message,
            loc::tr("שגיאה בהדפסה: {0}", loc::tr("דף הדפסה השתנה אחרי שהוכן, ולכן לא נשלח דבר למדפסת")));
  EXPECT_EQ(cups.lastJobId(), jobsBefore);
}

// A photo of which no print copy can be had any more (its file replaced by a
// text file since it was read) takes no cell on the printed page: the photo
// after it moves into its place, and no blank cell is left where it was.
TEST_F(PrintToCups, APhotoWithoutAPrintCopyTakesNoCellOnThePrintedPage) {
  QList<ImageItem> images;
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
  for (int i = 0; i < 3; ++i) {
    const QString path = dir.filePath(QStringLiteral("primary_%1.jpg").arg(i));
    QImage picture(300, 400, QImage::Format_RGB32);
    picture.fill(colours[i]);
    ASSERT_TRUE(picture.save(path, nullptr, 95));
    ImageItem item;
    item.id = QStringLiteral("C%1").arg(i);
    item.path = path;
    item.dimensions = QSizeF(300, 400);
    item.orientation = ImageOrientation::Portrait;
    item.duplicateCount = 1;
    images.append(item);
  }
  QFile replaced(images[1].path);
  ASSERT_TRUE(replaced.open(QIODevice::WriteOnly | QIODevice::Truncate));
  replaced.write("not a picture any more");
  replaced.close();

  testutil::AppWindow window(false, {1200, 900});
  const QImage page = printWithWorkflow(images, window.root);
  ASSERT_FALSE(page.isNull());
  saveForReview(page, QStringLiteral("left_out_photo_page.png"));
  const auto boundsOf = [&](QColor colour) {
    QRect bounds;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (gridtest::near(page.pixelColor(x, y), colour, 60)) bounds |= QRect(x, y, 1, 1);
    return bounds;
  };
  const QRect red = boundsOf(Qt::red);
  const QRect blue = boundsOf(Qt::blue);
  ASSERT_FALSE(red.isEmpty());
  ASSERT_FALSE(blue.isEmpty());
  EXPECT_TRUE(boundsOf(Qt::green).isEmpty());
  // Beside the red photo, in the first row of cells, not a row below a blank cell.
  EXPECT_LT(std::abs(blue.center().y() - red.center().y()), red.height() / 4)
      << "red " << red.y() << "+" << red.height() << ", blue " << blue.y() << "+" << blue.height();
}

// The preview open with nothing happening: nothing in any window turns, draws
// or polls (the progress dialog behind it steps aside), and the dialog comes
// back once the pages are sent.
TEST_F(PrintToCups, AnIdlePreviewRunsNoTimer) {
  testutil::AppWindow window(false, {1200, 900});
  PrintSidebar* panel = loadedPanel(photos(2), window.root);
  PrintProgressDialog& progress = panel->progressDialog();
  panel->printButton()->click();
  PrintPreviewDialog* preview = nullptr;
  ASSERT_TRUE(testutil::waitUntil([&] {
    preview = window.root->findChild<PrintPreviewDialog*>();
    return preview && preview->card(0) && preview->card(0)->content() == PreviewPageCard::Content::Picture;
  }, testutil::kRealWorkMs));
  testutil::pump(50);
  QStringList running;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    for (const QTimer* timer : top->findChildren<QTimer*>())
      if (timer->isActive()) running << QString::fromLatin1(timer->parent()->metaObject()->className());
    for (const QAbstractAnimation* animation : top->findChildren<QAbstractAnimation*>())
      if (animation->state() == QAbstractAnimation::Running) running << QStringLiteral("animation");
  }
  EXPECT_TRUE(running.isEmpty()) << running.join(", ").toStdString();
  ASSERT_TRUE(progress.isOpen());
  EXPECT_FALSE(progress.dialog()->isVisible());

  QStringList shown;
  QObject::connect(&progress, &PrintProgressDialog::messageShown, [&](const QString& message) {
    if (progress.dialog() && progress.dialog()->isVisible()) shown << message;
  });
  preview->printButton()->click();
  EXPECT_TRUE(testutil::waitUntil([&] { return !panel->state().isPrinting(); }, testutil::kRealWorkMs));
  EXPECT_TRUE(shown.contains(loc::tr("שולח להדפסה..."))) << shown.join(" | ").toStdString();
}

// A print killed right after CUPS created its job leaves the job held without
// its pages: the next start's settle cancels it and counts nothing.
TEST_F(PrintToCups, TheSettleCancelsTheEmptyJobOfAKilledPrint) {
  const int empty = createEmptyTaggedJob(kPrinter, "print-killed");
  ASSERT_GT(empty, 0);
  EventStatsService& stats = ServiceLocator::get<EventStatsService>();
  const auto pending = finish(stats.recordPending("print-killed", PrintJobMeta{}, 2, 3.0));
  ASSERT_TRUE(pending && pending->isSuccess());

  EXPECT_EQ(finish(PendingPrintSettler::settle(&stats)), std::optional<int>(0));
  EXPECT_TRUE(stats.pendingPrints().isEmpty());
  EXPECT_EQ(stats.stats().pagesPrinted, 0);
  const auto job = host::platform::PrintSystem().findJob(host::kPrintTagAttribute, "print-killed");
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->id, empty);
  EXPECT_EQ(job->state, "canceled");
}

// A print server that takes the connection and never answers: Print shows
// its dialog with Cancel while the server still holds the question, and
// Cancel ends the print there; the answer that comes once the server goes
// shows nothing, and nothing is counted.
TEST_F(PrintToCups, APrintServerThatNeverAnswersShowsTheDialogAtOnceAndCancelEndsTheWait) {
  SilentPrintServer server;
  ASSERT_TRUE(server.listening());
  testutil::ScopedEnv silent("CUPS_SERVER", server.address());
  testutil::AppWindow window(false, {1200, 800});
  auto* panel = new PrintSidebar(photos(2), false, {}, window.root);
  panel->resize(PrintSidebar::kWidth, 780);
  panel->show();
  std::vector<QString> messages;
  QObject::connect(&panel->state(), &PrintSidebarState::messageRequested,
                   [&](PrintSidebarState::MessageKind, const QString& text) { messages.push_back(text); });
  PrintProgressDialog& progress = panel->progressDialog();

  panel->printButton()->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return progress.dialog() && progress.dialog()->isVisible(); }));
  EXPECT_TRUE(messages.empty()) << "the server answered meanwhile: nothing showed while it held the question";
  EXPECT_FALSE(panel->printButton()->isEnabled());
  testutil::saveScreenshot(progress.dialog(), "print_waiting_for_a_silent_print_server");
  ASSERT_TRUE(progress.content() && progress.content()->cancelButton()->isVisible());
  progress.content()->cancelButton()->click();
  EXPECT_FALSE(progress.isOpen());
  EXPECT_TRUE(panel->printButton()->isEnabled());

  server.close();  // every question still waiting fails now
  ASSERT_TRUE(testutil::waitUntil([&] { return !panel->state().loadingPapers(); }, testutil::kRealWorkMs));
  testutil::pump(500);
  EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
  EXPECT_FALSE(progress.isOpen());
  EXPECT_EQ(ServiceLocator::get<EventStatsService>().stats().pagesPrinted, 0);
  EXPECT_TRUE(ServiceLocator::get<EventStatsService>().pendingPrints().isEmpty());
}

// Without a print server the paper area says what a print says then, not
// that the printer has no papers.
TEST_F(PrintToCups, WithoutAPrintServerThePaperAreaSaysSo) {
  testutil::ScopedEnv gone("CUPS_SERVER", dir.filePath("no_server.sock").toStdString());
  testutil::AppWindow window(false, {1200, 800});
  auto* panel = new PrintSidebar({}, false, {}, window.root);
  panel->resize(PrintSidebar::kWidth, 780);
  panel->show();
  ASSERT_TRUE(testutil::waitUntil([&] { return !panel->state().loadingPapers(); }, testutil::kRealWorkMs));
  QLabel* text = panel->paperSelector()->emptyText();
  EXPECT_TRUE(text->isVisible());
  EXPECT_EQ(text->text(), loc::tr("אין חיבור לשרת ההדפסה (CUPS)"));
  testutil::saveScreenshot(panel, "print_panel_without_print_server");
}

}  // namespace
