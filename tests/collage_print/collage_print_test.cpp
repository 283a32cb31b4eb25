// A 2 × 2 collage of four coloured photos exported from the collage screen,
// brought in as one photo and printed: the printer's page shows the four
// colours in the quadrants of the magnet cell.
#include <gtest/gtest.h>

#include <QDialog>
#include <QImageReader>

#include "app/core/services/image_manager.h"
#include "app/core/services/service_locator.h"
#include "app/features/collage/presentation/collage_page.h"
#include "app/features/collage/services/collage_service.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "tests/collage_core/collage_test_support.h"
#include "tests/support/app_window.h"
#include "tests/support/cups_print_fixture.h"

namespace {

class CollagePrint : public CupsPrintTest {};

TEST_F(CollagePrint, FourColoursPrintInTheMagnetCellsQuadrants) {
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
  QStringList photos;
  for (const QColor& colour : colours)
    photos << collagetest::writeSolid(dir.path(), colour.name().mid(1), {300, 400}, colour);
  const QString exported = dir.filePath(QStringLiteral("collage.png"));
  ServiceLocator::registerSingleton<FileDialogs>(std::make_unique<collagetest::ScriptedSaveDialog>(exported));

  // The page opens on a 2 × 2 collage of the current magnet size; the photos fill it row by row.
  testutil::AppWindow window(false, {1280, 800});
  auto* page = new CollagePage();
  window.root->push(page);
  ASSERT_EQ(finish(ServiceLocator::get<CollageService>().autoFillWithPhotos(photos))->placed, 4);
  auto exporting = page->exportCollage();
  ASSERT_TRUE(testutil::waitUntil([&] { return exporting.isReady(); }));
  ASSERT_EQ(QImageReader(exported).size(),
            CollagePage::exportPixelSize(ServiceLocator::get<MagnetSizeManager>().currentSize()));

  ImageManager& images = ServiceLocator::get<ImageManager>();
  const auto added = finish(images.addImagesFromPathsConcurrent({exported}, 1, {}));
  ASSERT_TRUE(added && added->isSuccess());
  ASSERT_EQ(images.images().size(), 1);
  EXPECT_EQ(images.images().first().duplicateCount, 1);

  const QImage printed = printWithWorkflow(images.images(), window.root);
  ASSERT_FALSE(printed.isNull());
  saveForReview(printed, QStringLiteral("collage_print_page.png"));
  // The portrait collage lies turned clockwise in the landscape magnet cell of this grid.
  const QRect cell = inkBounds(printed);
  ASSERT_FALSE(cell.isEmpty());
  EXPECT_NEAR(static_cast<double>(cell.width()) / cell.height(), 4.0 / 3.0, 0.05);
  const struct {
    double x, y;
    QColor colour;
  } quadrants[] = {{0.25, 0.25, Qt::blue}, {0.75, 0.25, Qt::red}, {0.75, 0.75, Qt::green}, {0.25, 0.75, Qt::yellow}};
  for (const auto& q : quadrants) {
    const QColor seen = printed.pixelColor(cell.x() + static_cast<int>(q.x * cell.width()),
                                           cell.y() + static_cast<int>(q.y * cell.height()));
    EXPECT_TRUE(gridtest::near(seen, q.colour, 60))
        << q.x << "," << q.y << ": " << seen.name().toStdString() << " for " << q.colour.name().toStdString();
  }
}

}  // namespace
