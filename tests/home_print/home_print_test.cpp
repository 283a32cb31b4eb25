// The operator's first print: ten photos chosen in the file picker of the home
// screen, printed from its print panel; the preview shows both pages, both
// reach the printer, and the status bar counts them.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/service_locator.h"
#include "app/features/frame_designer/presentation/frame_designer_page.h"
#include "app/features/home/presentation/batch_history_dialog.h"
#include "app/features/home/presentation/batch_thumbnail.h"
#include "app/features/home/presentation/home_batch_history.h"
#include "app/features/home/presentation/home_frame_actions.h"
#include "app/features/home/presentation/home_import_controller.h"
#include "app/features/home/presentation/home_page.h"
#include "app/features/home/presentation/home_page_state.h"
#include "app/features/home/presentation/home_status_bar.h"
#include "app/features/framed_photo/home_image_grid.h"
#include "app/features/framed_photo/image_grid_item.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/shared/duplicate_controls.h"
#include "app/features/printing/presentation/print_preview_dialog.h"
#include "app/features/printing/presentation/print_preview_dialog_state.h"
#include "app/features/printing/presentation/print_sidebar.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/shared/file_dialogs.h"
#include "app/startup/vexilo_pro_app.h"
#include "tests/support/app_window.h"
#include "tests/support/cups_print_fixture.h"
#include "tests/support/test_util.h"
#include "tests/support/window_thread_stats.h"

namespace {

// The file picker answering the given photos.
struct PickedPhotos : FileDialogs {
  explicit PickedPhotos(QStringList paths) : paths(std::move(paths)) {}
  // Answers from `paths` as it stands at the call, so a test that keeps a reference to the
  // registered picker can change what the next request gets. The photo import and the frame choice
  // are both fed this way.
  QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget>, OpenFilesRequest) override {
    const QStringList answer = paths;
    co_return FileDialogAnswer::chosenPaths(answer);
  }
  // Saving and folder picking answer like a dialog the operator closed, so a step that reached one
  // of them would get no path to go on with.
  QCoro::Task<FileDialogAnswer> saveFile(QPointer<QWidget>, SaveFileRequest) override {
    co_return FileDialogAnswer::cancelled();
  }
  QCoro::Task<FileDialogAnswer> pickFolder(QPointer<QWidget>, PickFolderRequest) override {
    co_return FileDialogAnswer::cancelled();
  }
  QStringList paths;
};

// Adds nothing to the CUPS fixture but the suite's name; `cups` and the temporary `dir` used in
// the tests are inherited.
class HomePrint : public CupsPrintTest {};

TEST_F(HomePrint, PhotosFromThePickerPrintOnTwoPages) {
  // Stored before the window is created, so the home page starts with this choice. The page count
  // below rests on each photo coming in with one copy.
  PrintPreferencesService::saveHomeStartFromZero(false);

  QStringList paths;
  for (int i = 0; i < 10; ++i) {
    QImage picture(300, 400, QImage::Format_RGB32);
    // Hues run from 0 to 324 in steps of 36, inside the 0 to 359 that `fromHsv` accepts, so no two
    // photos have the same colour.
    picture.fill(QColor::fromHsv(i * 36, 200, 220));
    const QString path = dir.filePath(QStringLiteral("photo_%1.jpg").arg(i));
    ASSERT_TRUE(picture.save(path));
    paths << path;
  }
  // The picker is in place before the window exists, so the import finds this one and no real
  // dialog waits for a person.
  ServiceLocator::registerSingleton<FileDialogs>(std::make_unique<PickedPhotos>(paths));

  testutil::AppWindow window(false, {1400, 900});
  auto* home = qobject_cast<HomePage*>(window.root->currentPage());
  ASSERT_NE(home, nullptr);
  HomePageState& state = *home->state();
  state.importController()->uploadImages();
  ImageManager& images = ServiceLocator::get<ImageManager>();
  // Both conditions are needed: the list alone could reach ten while the import is still finishing
  // its work.
  ASSERT_TRUE(testutil::waitUntil([&] { return images.images().size() == 10 && !state.importController()->isUploading(); },
                                  testutil::kRealWorkMs));
  for (const ImageItem& photo : images.images()) EXPECT_EQ(photo.duplicateCount, 1);

  PrintSidebarState& panel = state.printPanel()->state();
  // Printer and paper load on their own after the window opens. The layout checks below, and the
  // print button, need them settled.
  ASSERT_TRUE(testutil::waitUntil([&] {
    return panel.selectedPrinter() && panel.selectedPaper() && !panel.loadingPapers();
  }, testutil::kRealWorkMs));
  EXPECT_EQ(panel.selectedPaper()->id, "iso_a4_210x297mm");
  // Four rows by two columns give 8 cells a page, so ten photos with one copy each fill one page
  // and put 2 on a second.
  EXPECT_EQ(panel.rows(), 4);
  EXPECT_EQ(panel.cols(), 2);

  // Read before the click, so that a larger id later proves that this print sent a job and not
  // something earlier.
  const int jobsBefore = cups.lastJobId();
  state.printPanel()->printButton()->click();
  PrintPreviewDialog* preview = nullptr;
  // The assignment inside the condition is meant: `findChild` gives null until the dialog exists,
  // and the pointer found last stays in `preview` for the lines below.
  ASSERT_TRUE(testutil::waitUntil([&] { return (preview = window.root->findChild<PrintPreviewDialog*>()); }, testutil::kRealWorkMs));
  // The dialog can exist before its pages do, so the page count is waited for separately. Both
  // pages must also be selected, or fewer than two would go to the printer.
  ASSERT_TRUE(testutil::waitUntil([&] { return preview->state().pageCount() == 2; }, testutil::kRealWorkMs));
  ASSERT_EQ(preview->state().selectedCount(), 2);
  testutil::pump(50);
  preview->printButton()->click();

  ASSERT_TRUE(testutil::waitUntil([&] { return cups.lastJobId() > jobsBefore; }, testutil::kRealWorkMs));
  // A new id says only that the job was accepted. The output file is opened next, so the job has
  // to be waited for first.
  ASSERT_TRUE(cups.waitForJob(cups.lastJobId()));
  EXPECT_EQ(pdfPageCount(cups.outputFile("Magnets").string()), 2);
  ASSERT_TRUE(testutil::waitUntil([&] { return !panel.isPrinting(); }, testutil::kRealWorkMs));
  // The label counts printed pages, not photos: "today: 2 pages" for ten photos. It is looked up
  // again at each try and may still be null.
  ASSERT_TRUE(testutil::waitUntil([&] {
    QLabel* today = state.statusBar()->todayLabel();
    return today && today->text() == QStringLiteral("היום: 2 דפים");
  }));
}

// The operator's work from import to a printed page, with the photos in a
// folder that could be a share that stops answering: the window's thread never
// asks the file system about a photo, at any step.
TEST_F(HomePrint, TheWindowsThreadAsksNothingOfThePhotosFromImportToPrint) {
  PrintPreferencesService::saveHomeStartFromZero(false);
  // The folder holds nothing but the photos, and its name is the text given to `WindowThreadStats`
  // below, which sets these files apart from the others the application uses.
  const QString folder = dir.filePath(QStringLiteral("watched_photos"));
  ASSERT_TRUE(QDir().mkpath(folder));
  QStringList paths;
  for (int i = 0; i < 40; ++i) {
    QImage picture(300, 400, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(i * 9, 200, 220));
    const QString path = QDir(folder).filePath(QStringLiteral("photo_%1.jpg").arg(i));
    ASSERT_TRUE(picture.save(path));
    paths << path;
  }
  ServiceLocator::registerSingleton<FileDialogs>(std::make_unique<PickedPhotos>(paths));

  testutil::AppWindow window(false, {1400, 900});
  auto* home = qobject_cast<HomePage*>(window.root->currentPage());
  ASSERT_NE(home, nullptr);
  HomePageState& state = *home->state();
  ImageManager& images = ServiceLocator::get<ImageManager>();
  PrintSidebarState& panel = state.printPanel()->state();
  auto& preparer = ServiceLocator::get<BackgroundPrintPreparer>();
  // Created before the import so that no `changed` signal of the first preparation is missed.
  QSignalSpy preparations(&preparer, &BackgroundPrintPreparer::changed);
  ASSERT_TRUE(testutil::waitUntil([&] {
    return panel.selectedPrinter() && panel.selectedPaper() && !panel.loadingPapers();
  }, testutil::kRealWorkMs));
  // The background preparation of the current photos has started and ended.
  const auto prepared = [&] {
    // Two signals are asked for because one could be the start alone, and `isPreparing()` by
    // itself is also false before the work has begun.
    return testutil::waitUntil([&] { return preparations.count() >= 2 && !preparer.isPreparing(); },
                               testutil::kRealWorkMs);
  };

  // The steps run in this order and build on each other: the copies change needs the imported
  // photos, and the preparation waited for is the one that change sets off. An ASSERT inside a
  // step leaves only its lambda, so the loop below has to look for the failure itself.
  const std::vector<std::pair<const char*, std::function<void()>>> steps{
      {"import",
       [&] {
         state.importController()->uploadImages();
         ASSERT_TRUE(testutil::waitUntil([&] {
           return images.images().size() == paths.size() && !state.importController()->isUploading();
         }, testutil::kRealWorkMs));
         // Keeps the event loop turning while the calls are still being counted, so work that
         // follows the import on the window's thread is measured too. The pumps ending the other
         // steps serve the same end.
         testutil::pump(200);
       }},
      {"a copies change",
       [&] {
         auto* cell = window.root->findChild<ImageGridItem*>();
         ASSERT_NE(cell, nullptr);
         DuplicateControls* copies = cell->duplicateControls();
         // The cell found need not show the first photo. All photos start with equal counts, so
         // comparing the largest count with the first one's old value notices the click whichever
         // photo it hit.
         const int before = images.images().front().duplicateCount;
         // Cleared before the click: the next step then counts only signals sent from here on, and
         // none of those the import caused.
         preparations.clear();
         // The control is one widget with several parts, so the click has to be aimed at the
         // middle of the plus part.
         QTest::mouseClick(copies, Qt::LeftButton, {}, copies->partRect(DuplicateControls::Part::Plus).center());
         ASSERT_TRUE(testutil::waitUntil([&] {
           int most = 0;
           for (const ImageItem& photo : images.images()) most = std::max(most, photo.duplicateCount);
           return most > before;
         }));
         testutil::pump(200);
       }},
      {"the background preparation", [&] { ASSERT_TRUE(prepared()); }},
      {"Print through the preview",
       [&] {
         const int jobsBefore = cups.lastJobId();
         state.printPanel()->printButton()->click();
         PrintPreviewDialog* preview = nullptr;
         ASSERT_TRUE(testutil::waitUntil([&] {
           preview = window.root->findChild<PrintPreviewDialog*>();
           return preview && preview->state().pageCount() > 0;
         }, testutil::kRealWorkMs));
         testutil::pump(50);
         preview->printButton()->click();
         ASSERT_TRUE(testutil::waitUntil([&] { return cups.lastJobId() > jobsBefore; }, testutil::kRealWorkMs));
         ASSERT_TRUE(testutil::waitUntil([&] { return !panel.isPrinting(); }, testutil::kRealWorkMs));
       }},
      {"a home-screen scroll",
       [&] {
         auto* grid = window.root->findChild<HomeImageGrid*>();
         ASSERT_NE(grid, nullptr);
         QScrollBar* bar = grid->verticalScrollBar();
         // Without an overflowing grid every `setValue` below would leave the bar at 0 and the
         // step would pass without scrolling. Forty photos are there to fill more than the view.
         ASSERT_GT(bar->maximum(), 0);
         for (int step = 1; step <= 10; ++step) {
           // Multiplying before dividing keeps the integer steps even and lands exactly on the
           // end: a maximum of 1005 gives 100 at step 1 and 1005 at step 10.
           bar->setValue(bar->maximum() * step / 10);
           testutil::pump(30);
         }
         bar->setValue(0);
         testutil::pump(300);
       }},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    // A new counter for each step ties a failure to the step named in the trace. It is stopped
    // before it is read, so the checks themselves are not counted.
    testutil::WindowThreadStats stats("watched_photos");
    step();
    stats.stop();
    EXPECT_EQ(stats.count(), 0);
    // A step that broke off leaves the screen in a state the next ones do not expect, so the rest
    // are not run.
    if (HasFatalFailure()) return;
  }
}

// The rest of the operator's steps on files that could be on a share that
// stops answering: a drop of photos and a frame picture, a photo brought back
// from the batch history, a frame chosen for the photos, and the frame
// designer with its banner. The window's thread never asks those files.
TEST_F(HomePrint, TheWindowsThreadAsksNothingOfTheFilesOfDropsHistoryFramesAndTheDesigner) {
  PrintPreferencesService::saveHomeStartFromZero(false);
  const QString folder = dir.filePath(QStringLiteral("watched_files"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // EXPECT is used in this helper and the next because ASSERT returns without a value, which a
  // lambda returning a path cannot do.
  const auto photo = [&](int i) {
    QImage picture(300, 400, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(i * 30, 200, 220));
    const QString path = QDir(folder).filePath(QStringLiteral("photo_%1.jpg").arg(i));
    EXPECT_TRUE(picture.save(path));
    return path;
  };
  // Makes a picture that is transparent except for an opaque band over its top 30 rows. The
  // painter is ended before saving, so nothing is still drawing on the image when it is written.
  const auto frame = [&](const QString& name) {
    QImage picture(300, 400, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.fillRect(QRect(0, 0, 300, 30), QColor(200, 160, 40));
    p.end();
    const QString path = QDir(folder).filePath(name);
    EXPECT_TRUE(picture.save(path, "png"));
    return path;
  };
  const QStringList imported{photo(0), photo(1), photo(2), photo(3)};
  // The frame sits between two photos so that the import has to sort a mixed drop; its index 1 is
  // used again in the check of the portrait frame.
  const QStringList dropped{photo(4), frame(QStringLiteral("dropped_overlay.png")), photo(5)};
  const QString chosenFrame = frame(QStringLiteral("chosen_landscape_frame.png"));
  auto picker = std::make_unique<PickedPhotos>(imported);
  // The reference is taken before ownership moves to the service locator. The object itself does
  // not move, so the test can still change its answer later.
  PickedPhotos& picked = *picker;
  ServiceLocator::registerSingleton<FileDialogs>(std::move(picker));

  testutil::AppWindow window(false, {1400, 900});
  auto* home = qobject_cast<HomePage*>(window.root->currentPage());
  ASSERT_NE(home, nullptr);
  HomePageState& state = *home->state();
  ImageManager& images = ServiceLocator::get<ImageManager>();
  FrameManager& frames = ServiceLocator::get<FrameManager>();
  QStringList messages;
  QObject::connect(state.importController(), &HomeImportController::messageShown,
                   [&](const QString& m) { messages << m; });
  state.importController()->uploadImages();
  ASSERT_TRUE(testutil::waitUntil([&] {
    return images.images().size() == imported.size() && !state.importController()->isUploading();
  }, testutil::kRealWorkMs));
  testutil::pump(200);

  // Each step names the text to watch for, because the designer's banner is not in the test's own
  // folder.
  struct Step {
    const char* name;
    const char* watched;
    std::function<void()> run;
  };
  const std::vector<Step> steps{
      {"a drop", "watched_files",
       [&] {
         state.importController()->handleDroppedFiles(dropped);
         // The message reports 2 photos and 1 frame, the exact make-up of the drop, and is the
         // sign that the whole drop has been handled. The 300 by 400 frame is then expected as the
         // portrait one.
         ASSERT_TRUE(testutil::waitUntil([&] { return messages.contains(QStringLiteral("הועלו 2 תמונות ו-1 מסגרות")); },
                                         testutil::kRealWorkMs));
         EXPECT_EQ(frames.getFrameFileForType(FrameType::Portrait), dropped[1]);
         testutil::pump(300);
       }},
      {"the batch history", "watched_files",
       [&] {
         state.batchHistory()->showBatchHistory();
         BatchHistoryDialog* dialog = nullptr;
         ASSERT_TRUE(testutil::waitUntil([&] {
           dialog = window.root->window()->findChild<BatchHistoryDialog*>(QStringLiteral("batchHistoryDialog"));
           return dialog && dialog->isVisible();
         }));
         ASSERT_FALSE(dialog->tiles().isEmpty());
         // Copied before the click, so the wait below does not depend on what the click does to
         // the tile.
         const QString back = dialog->tiles().first()->item().path;
         dialog->tiles().first()->click();
         ASSERT_TRUE(
             testutil::waitUntil([&] { return state.batchHistory()->isOnScreen(back); }, testutil::kRealWorkMs));
         testutil::pump(300);
         dialog->closeButton()->click();
         testutil::pump(200);
       }},
      {"a frame choice", "watched_files",
       [&] {
         // From here the picker answers with the frame file. The photos were imported earlier, so
         // no later step needs the old answer.
         picked.paths = {chosenFrame};
         state.frameActions()->handleFrameTypeSelection(FrameType::Landscape);
         ASSERT_TRUE(testutil::waitUntil([&] { return frames.hasFrameFileForType(FrameType::Landscape); },
                                         testutil::kRealWorkMs));
         testutil::pump(500);
       }},
      {"the frame designer's banner", "promo_banner",
       [&] {
         state.openFrameDesigner();
         ASSERT_TRUE(testutil::waitUntil([&] { return qobject_cast<FrameDesignerPage*>(window.root->currentPage()); }));
         testutil::pump(300);
         // Returns from the designer while counting is still on, so leaving the page is covered as
         // well as opening it.
         window.root->pop();
         testutil::pump(100);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    testutil::WindowThreadStats stats(step.watched);
    step.run();
    stats.stop();
    EXPECT_EQ(stats.count(), 0);
    if (HasFatalFailure()) return;
  }
}

// One square frame picture chosen for the portrait photos and for the
// landscape ones, then the portrait frame replaced by the same file through
// its sheet, with photos of both kinds on screen: the frame is read whole
// once, its checks come to rest, and Print reaches its preview. A frame file
// changed on disk is read again, once.
TEST_F(HomePrint, OneFrameFileForBothKindsIsReadOnceAndPrintReachesItsPreview) {
  PrintPreferencesService::saveHomeStartFromZero(false);
  QStringList photos;
  for (int i = 0; i < 6; ++i) {
    // Three upright photos and three wide ones, so each of the two frame kinds has photos on
    // screen to be applied to.
    const QSize size = i < 3 ? QSize(300, 400) : QSize(400, 300);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(i * 50, 200, 220));
    photos << dir.filePath(QStringLiteral("photo_%1.jpg").arg(i));
    ASSERT_TRUE(picture.save(photos.back()));
  }
  const QString square = dir.filePath(QStringLiteral("square_frame.png"));
  // Writes to the same path each time with another band colour: the later call changes the content
  // of a file already in use, not its name.
  const auto writeFrame = [&](QColor band) {
    QImage frame(400, 400, QImage::Format_ARGB32);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    p.fillRect(QRect(0, 0, 400, 30), band);
    p.end();
    ASSERT_TRUE(frame.save(square, "png"));
  };
  writeFrame(QColor(200, 160, 40));
  auto picker = std::make_unique<PickedPhotos>(photos);
  PickedPhotos& picked = *picker;
  ServiceLocator::registerSingleton<FileDialogs>(std::move(picker));

  testutil::AppWindow window(false, {1400, 900});
  auto* home = qobject_cast<HomePage*>(window.root->currentPage());
  ASSERT_NE(home, nullptr);
  HomePageState& state = *home->state();
  ImageManager& images = ServiceLocator::get<ImageManager>();
  FrameManager& frames = ServiceLocator::get<FrameManager>();
  PrintSidebarState& panel = state.printPanel()->state();
  ASSERT_TRUE(testutil::waitUntil([&] {
    return panel.selectedPrinter() && panel.selectedPaper() && !panel.loadingPapers();
  }, testutil::kRealWorkMs));
  state.importController()->uploadImages();
  ASSERT_TRUE(testutil::waitUntil([&] {
    return images.images().size() == photos.size() && !state.importController()->isUploading();
  }, testutil::kRealWorkMs));

  picked.paths = {square};
  state.frameActions()->handleFrameTypeSelection(FrameType::Portrait);
  ASSERT_TRUE(testutil::waitUntil([&] { return frames.hasFrameFileForType(FrameType::Portrait); },
                                  testutil::kRealWorkMs));
  // Chosen only after the portrait frame has arrived, so the two requests do not overlap. The
  // picker gives the same square file again.
  state.frameActions()->handleFrameTypeSelection(FrameType::Landscape);
  ASSERT_TRUE(testutil::waitUntil([&] { return frames.hasFrameFileForType(FrameType::Landscape); },
                                  testutil::kRealWorkMs));
  // The screen's check of the file as set the last time has answered.
  QSignalSpy checked(&frames, &FrameManager::framePictureChecked);
  state.frameActions()->replaceFrame(FrameType::Portrait);
  // The revision counts per kind: the first choice made it 1 for portrait, and the replacement,
  // though it is the same file, makes it 2.
  ASSERT_TRUE(testutil::waitUntil([&] { return frames.frameFileRevision(FrameType::Portrait) == 2; },
                                  testutil::kRealWorkMs));
  ASSERT_TRUE(testutil::waitUntil([&] { return checked.count() > 0; }, testutil::kRealWorkMs));
  testutil::pump(300);
  // Answers still on their way are let in for 300 ms and dropped; then a full second must pass
  // with no further check. A check that sets off another would show up here.
  checked.clear();
  testutil::pump(1000);
  EXPECT_EQ(checked.count(), 0) << "the frame is checked again and again";
  // The path was set three times and checked on screen, yet read once.
  EXPECT_EQ(frames.picturesRead(), 1);

  state.printPanel()->printButton()->click();
  PrintPreviewDialog* preview = nullptr;
  ASSERT_TRUE(testutil::waitUntil([&] {
    preview = window.root->findChild<PrintPreviewDialog*>();
    return preview && preview->state().pageCount() > 0;
  }, testutil::kRealWorkMs));
  EXPECT_EQ(frames.picturesRead(), 1);
  // Cancelling ends this print without a job, and the panel has to leave its printing state before
  // the frame is changed.
  preview->cancelButton()->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return !panel.isPrinting(); }, testutil::kRealWorkMs));

  // The file changed on disk, and chosen again: read once more, whoever asks.
  writeFrame(QColor(40, 160, 200));
  state.frameActions()->replaceFrame(FrameType::Landscape);
  ASSERT_TRUE(testutil::waitUntil([&] { return frames.frameFileRevision(FrameType::Landscape) == 2; },
                                  testutil::kRealWorkMs));
  // Asks for the file directly, next to whatever the screen asks after the replacement. The total
  // may rise only from 1 to 2, so both must share one reading.
  EXPECT_EQ(coretest::await(frames.checkFramePicture(square)), FrameManager::PictureProblem::None);
  EXPECT_EQ(frames.picturesRead(), 2);
}

}  // namespace
