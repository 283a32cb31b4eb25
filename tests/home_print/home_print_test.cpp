// The operator's first print: ten photos chosen in the file picker of the home
// screen, printed from its print panel; the preview shows both pages, both
// reach the printer, and the status bar counts them.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "app/core/services/image_manager.h"
#include "app/core/services/service_locator.h"
#include "app/features/home/presentation/home_import_controller.h"
#include "app/features/home/presentation/home_page.h"
#include "app/features/home/presentation/home_page_state.h"
#include "app/features/home/presentation/home_status_bar.h"
#include "app/features/printing/presentation/print_preview_dialog.h"
#include "app/features/printing/presentation/print_preview_dialog_state.h"
#include "app/features/printing/presentation/print_sidebar.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/shared/file_dialogs.h"
#include "app/startup/vexilo_pro_app.h"
#include "tests/support/app_window.h"
#include "tests/support/cups_print_fixture.h"
#include "tests/support/test_util.h"

namespace {

// The file picker answering the given photos.
struct PickedPhotos : FileDialogs {
  explicit PickedPhotos(QStringList paths) : paths(std::move(paths)) {}
  QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget>, OpenFilesRequest) override {
    const QStringList answer = paths;
    co_return FileDialogAnswer::chosenPaths(answer);
  }
  QCoro::Task<FileDialogAnswer> saveFile(QPointer<QWidget>, SaveFileRequest) override {
    co_return FileDialogAnswer::cancelled();
  }
  QCoro::Task<FileDialogAnswer> pickFolder(QPointer<QWidget>, PickFolderRequest) override {
    co_return FileDialogAnswer::cancelled();
  }
  QStringList paths;
};

class HomePrint : public CupsPrintTest {};

TEST_F(HomePrint, PhotosFromThePickerPrintOnTwoPages) {
  PrintPreferencesService::saveHomeStartFromZero(false);

  QStringList paths;
  for (int i = 0; i < 10; ++i) {
    QImage picture(300, 400, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(i * 36, 200, 220));
    const QString path = dir.filePath(QStringLiteral("photo_%1.jpg").arg(i));
    ASSERT_TRUE(picture.save(path));
    paths << path;
  }
  ServiceLocator::registerSingleton<FileDialogs>(std::make_unique<PickedPhotos>(paths));

  testutil::AppWindow window(false, {1400, 900});
  auto* home = qobject_cast<HomePage*>(window.root->currentPage());
  ASSERT_NE(home, nullptr);
  HomePageState& state = *home->state();
  state.importController()->uploadImages();
  ImageManager& images = ServiceLocator::get<ImageManager>();
  ASSERT_TRUE(testutil::waitUntil([&] { return images.images().size() == 10 && !state.importController()->isUploading(); },
                                  testutil::kRealWorkMs));
  for (const ImageItem& photo : images.images()) EXPECT_EQ(photo.duplicateCount, 1);

  PrintSidebarState& panel = state.printPanel()->state();
  ASSERT_TRUE(testutil::waitUntil([&] {
    return panel.selectedPrinter() && panel.selectedPaper() && !panel.loadingPapers();
  }, testutil::kRealWorkMs));
  EXPECT_EQ(panel.selectedPaper()->id, "iso_a4_210x297mm");
  EXPECT_EQ(panel.rows(), 4);
  EXPECT_EQ(panel.cols(), 2);

  const int jobsBefore = cups.lastJobId();
  state.printPanel()->printButton()->click();
  PrintPreviewDialog* preview = nullptr;
  ASSERT_TRUE(testutil::waitUntil([&] { return (preview = window.root->findChild<PrintPreviewDialog*>()); }, testutil::kRealWorkMs));
  ASSERT_TRUE(testutil::waitUntil([&] { return preview->state().pageCount() == 2; }, testutil::kRealWorkMs));
  ASSERT_EQ(preview->state().selectedCount(), 2);
  testutil::pump(50);
  preview->printButton()->click();

  ASSERT_TRUE(testutil::waitUntil([&] { return cups.lastJobId() > jobsBefore; }, testutil::kRealWorkMs));
  ASSERT_TRUE(cups.waitForJob(cups.lastJobId()));
  EXPECT_EQ(pdfPageCount(cups.outputFile("Magnets").string()), 2);
  ASSERT_TRUE(testutil::waitUntil([&] { return !panel.isPrinting(); }, testutil::kRealWorkMs));
  ASSERT_TRUE(testutil::waitUntil([&] {
    QLabel* today = state.statusBar()->todayLabel();
    return today && today->text() == QStringLiteral("היום: 2 דפים");
  }, 5000));
}

}  // namespace
