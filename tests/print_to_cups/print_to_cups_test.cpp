// Ten photos printed from the print panel: the real preview shows both
// pages, the operator keeps page 2, and one A4 page reaches the printer.
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>

#include "app/core/services/service_locator.h"
#include "app/features/printing/presentation/print_preview_dialog.h"
#include "app/features/printing/presentation/preview_page_card.h"
#include "app/features/printing/presentation/print_preview_dialog_state.h"
#include "app/features/stats/event_stats_service.h"
#include "app/shared/print_sidebar.h"
#include "tests/support/app_window.h"
#include "tests/support/cups_print_fixture.h"
#include "tests/support/test_util.h"

namespace {

class PrintToCups : public CupsPrintTest {};

TEST_F(PrintToCups, ChosenPageReachesThePrinterAndIsCounted) {
  QList<ImageItem> photos;
  for (int i = 0; i < 10; ++i) {
    QImage picture(300, 400, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv(i * 36, 200, 220));
    const QString path = dir.filePath(QStringLiteral("photo_%1.jpg").arg(i));
    ASSERT_TRUE(picture.save(path));
    ImageItem item;
    item.id = QStringLiteral("P%1").arg(i);
    item.path = path;
    item.dimensions = QSizeF(300, 400);
    item.orientation = ImageOrientation::Portrait;
    item.duplicateCount = 1;
    photos.append(item);
  }

  testutil::AppWindow window(false, {1200, 900});
  auto* panel = new PrintSidebar(photos, false, {}, window.root);
  panel->resize(PrintSidebar::kWidth, 880);
  panel->show();
  PrintSidebarState& state = panel->state();
  ASSERT_TRUE(testutil::waitUntil([&] {
    return state.selectedPrinter() && state.selectedPaper() && !state.loadingPapers();
  }, 20000));
  EXPECT_EQ(state.selectedPaper()->id, "iso_a4_210x297mm");
  EXPECT_EQ(state.rows(), 4);
  EXPECT_EQ(state.cols(), 2);

  const int jobsBefore = cups.lastJobId();
  panel->printButton()->click();
  PrintPreviewDialog* preview = nullptr;
  ASSERT_TRUE(testutil::waitUntil([&] { return (preview = window.root->findChild<PrintPreviewDialog*>()); }, 60000));
  ASSERT_TRUE(testutil::waitUntil([&] { return preview->state().pageCount() == 2; }, 20000));
  const auto click = [&](int page) {
    QTest::mouseClick(preview->card(page), Qt::LeftButton, {}, preview->card(page)->pageRect().center());
  };
  if (preview->state().isSelected(0)) click(0);
  if (!preview->state().isSelected(1)) click(1);
  ASSERT_EQ(preview->state().selectedCount(), 1);
  ASSERT_TRUE(preview->state().isSelected(1));
  testutil::pump(50);
  preview->printButton()->click();

  ASSERT_TRUE(testutil::waitUntil([&] { return cups.lastJobId() > jobsBefore; }, 60000));
  ASSERT_TRUE(cups.waitForJob(cups.lastJobId()));
  EXPECT_EQ(pdfPageCount(cups.outputFile("Magnets").string()), 1);
  ASSERT_TRUE(testutil::waitUntil([&] { return !state.isPrinting(); }, 20000));
  EXPECT_EQ(ServiceLocator::get<EventStatsService>().stats().pagesPrinted, 1);
}

}  // namespace
