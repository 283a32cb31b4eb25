// A frame designed on the portrait template, a red uploaded element filling a
// corner of its band, exported and set as the portrait frame, printed over a
// blue portrait photo: the printer's page shows the band round the blue
// opening and the red corner at the magnet cell's edge.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>

#include "app/core/models/frame_type.h"
#include "app/core/services/file_bytes.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/picture_encoder.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"
#include "app/features/frame_designer/services/frame_designer_service.h"
#include "app/features/frame_designer/services/frame_png_export.h"
#include "tests/support/cups_print_fixture.h"

namespace {

// The smallest rectangle of the pixels near `colour`.
QRect boundsOf(const QImage& page, QColor colour) {
  QRect bounds;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (gridtest::near(page.pixelColor(x, y), colour, 60)) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

class FramePrint : public CupsPrintTest {};

TEST_F(FramePrint, DesignedPortraitFramePrintsRoundTheBluePhoto) {
  FrameDesignerService designer(&ServiceLocator::get<PreferencesStore>(), dir.filePath(QStringLiteral("documents")));
  const QList<FrameTemplate> templates = designer.availableTemplates();
  const auto portrait = std::find_if(templates.cbegin(), templates.cend(),
                                     [](const FrameTemplate& t) { return t.type == FrameTemplateType::portrait; });
  ASSERT_NE(portrait, templates.cend());
  designer.createNewProject(*portrait);
  // A red picture uploaded and placed filling the band's top-left corner.
  const QString redFile =
      QString::fromStdString(writePicture(dir.filePath(QStringLiteral("red.png")), {64, 64}, Qt::red));
  const double band = portrait->padding.left();
  const auto asset = finish(designer.addCustomElementFromFile({band, band}, QStringLiteral("red"), redFile));
  ASSERT_TRUE(asset && asset->isSuccess());
  designer.addImageElement(asset->value(), {0, 0});

  const QImage frame = FramePngExport::render(*designer.currentProject(), {},
                                              QString::fromStdString((testutil::binDir() / "data").string()));
  ASSERT_EQ(frame.size(), QSize(4500, 6000));
  const QString framePath = dir.filePath(QStringLiteral("frame.png"));
  ASSERT_TRUE(writeFileBytes(framePath, PictureEncoder::encode(frame, "png")).isSuccess());
  const auto set = finish(ServiceLocator::get<FrameManager>().setFrameFileForType(FrameType::Portrait, framePath));
  ASSERT_TRUE(set && set->isSuccess());

  ImageManager& images = ServiceLocator::get<ImageManager>();
  const QString photo =
      QString::fromStdString(writePicture(dir.filePath(QStringLiteral("blue.jpg")), {300, 400}, Qt::blue));
  const auto added = finish(images.addImagesFromPathsConcurrent({photo}, 1, {}));
  ASSERT_TRUE(added && added->isSuccess());
  images.applyFrameTypeToAllImages(FrameType::Portrait);
  ASSERT_EQ(images.images().size(), 1);
  EXPECT_EQ(images.images().first().duplicateCount, 1);

  QWidget screen;
  screen.show();
  const QImage page = printWithWorkflow(images.images(), &screen);
  ASSERT_FALSE(page.isNull());
  saveForReview(page, QStringLiteral("frame_print_page.png"));

  // The portrait cell lies turned clockwise in the landscape magnet cell of
  // this grid: the band's top-left corner is the cell's top-right corner.
  const QRect red = boundsOf(page, Qt::red);
  const QRect blue = boundsOf(page, Qt::blue);
  ASSERT_FALSE(red.isEmpty());
  ASSERT_FALSE(blue.isEmpty());
  EXPECT_NEAR(blue.right(), red.left(), 2);
  EXPECT_NEAR(blue.top(), red.bottom(), 2);
  // With a band as wide on the far sides, the cell has the magnet's 4 : 3.
  const QRect cell(QPoint(blue.left() - red.width(), red.top()), QPoint(red.right(), blue.bottom() + red.height()));
  EXPECT_NEAR(static_cast<double>(cell.width()) / cell.height(), 4.0 / 3.0, 0.05);
  EXPECT_TRUE(gridtest::near(page.pixelColor(cell.center()), Qt::blue));
}

}  // namespace
