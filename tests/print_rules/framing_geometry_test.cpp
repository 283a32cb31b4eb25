#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/core/framing/framing_geometry.h"
#include "app/features/effects/rendering/stroke_utils.h"
#include "app/features/effects/rendering/transform_mapper.h"

using namespace framing;

TEST(FramingGeometry, CoverFitZoomAndClamps) {
  EXPECT_EQ(coverSize({4000, 3000}, {300, 400}, true), QSizeF(4000.0 / 3000 * 400 + 1, 401));
  EXPECT_EQ(coverSize({3000, 4000}, {400, 300}, true), QSizeF(401, 400.0 / 0.75 + 1));
  EXPECT_EQ(coverSize({3000, 4000}, {400, 300}, false), QSizeF(400, 400.0 / 0.75));
  EXPECT_EQ(coverSize({0, 4000}, {400, 300}, true), QSizeF(400, 300));  // unknown photo: the area

  EXPECT_NEAR(straightenZoom({300, 400}, 10), 1.2163, 1e-4);
  EXPECT_EQ(straightenZoom({300, 400}, 0.005), 1.0);
  EXPECT_EQ(straightenZoom({0, 400}, 10), 1.0);
  EXPECT_GT(straightenZoom({300, 400}, 0.01, SmallAngles::TurnWithoutZoom), 1.0);  // the screen zooms from 0.01°
  EXPECT_EQ(straightenZoom({300, 400}, 0.01, SmallAngles::Ignored), 1.0);        // print turns only above it
  EXPECT_FALSE(turns(0.01, SmallAngles::Ignored));
  EXPECT_TRUE(turns(0.005, SmallAngles::TurnWithoutZoom));

  EXPECT_EQ(clampScale(0.3, false), 0.5);
  EXPECT_EQ(clampScale(0.3, true), 1.0);
  EXPECT_EQ(clampScale(4, false), 3.0);

  // A 4000 x 3000 photo in a 300 x 400 cell: shown 533.3 x 400 at scale 1.
  const QPointF far(1000, 1000);
  const QPointF locked = clampOffset(far, 1, QSizeF(300, 400), {4000, 3000}, true);
  EXPECT_NEAR(locked.x(), 116.667, 1e-3);
  EXPECT_EQ(locked.y(), 0.0);
  const QPointF free = clampOffset(far, 1, QSizeF(300, 400), {4000, 3000}, false);
  EXPECT_NEAR(free.x(), 356.667, 1e-3);
  EXPECT_NEAR(free.y(), 320.0, 1e-9);
  EXPECT_EQ(clampOffset(far, 1, std::nullopt, {4000, 3000}, false), QPointF(0, 0));
  EXPECT_EQ(clampOffset(far, 1, QSizeF(300, 400), {}, true), QPointF(0, 0));
  EXPECT_EQ(clampOffset(far, 2, QSizeF(300, 400), {}, false), QPointF(150 + 240, 200 + 320));
  // A photo of the cell's own aspect, crop-locked at scale 1, cannot move.
  EXPECT_EQ(clampOffset(far, 1, QSizeF(300, 400), {3000, 4000}, true), QPointF(0, 0));
}

TEST(FramingGeometry, RebaseFollowsThePhotoArea) {
  EXPECT_EQ(rebaseOffset({10, -5}, {300, 400}, {600, 800}, 0, 1), QPointF(20, -10));
  EXPECT_EQ(rebaseOffset({10, -5}, {300, 400}, {600, 800}, 0.2, 1),
            QPointF(10 * (600 - 24) / (300.0 - 12), -5 * (800 - 24) / (400.0 - 12)));
  EXPECT_EQ(rebaseOffset({10, -5}, {300, 400}, {600, 800}, 0.2, 0), QPointF(20, -10));  // stroke drawn inside
  EXPECT_EQ(photoArea({300, 400}, 0.2, 1), QSizeF(288, 388));
  EXPECT_EQ(photoArea({300, 400}, 0.2, 0.4), QSizeF(300, 400));
}

TEST(FramingGeometry, PlacementOrder) {
  // Scale about the centre, turn, then move: the offset itself is not turned.
  Framing f;
  f.photo = {300, 300};
  f.cell = f.area = {300, 300};
  f.scale = 2;
  f.rotationDeg = 90;  // on a square box the straighten zoom is 1
  f.offset = {10, 0};
  const auto p = place(f, kInPrint);
  EXPECT_EQ(p.zoom, 1.0);
  const QPointF right = p.photoToArea(f.photo, f.area).map(QPointF(300, 150));  // the photo's right edge centre
  EXPECT_NEAR(right.x(), 150 + 10, 1e-9);
  EXPECT_NEAR(right.y(), 150 + 300, 1e-9);  // turned clockwise: right goes down
  // On screen a stored scale out of range is shown clamped; print uses it.
  f.scale = 5;
  EXPECT_EQ(place(f, kOnScreen).scale, 3.0);
  EXPECT_EQ(place(f, kInPrint).scale, 5.0);
}

namespace {

struct CropCase {
  QSizeF photo;       // the photo file's pixels
  QSizeF screenCell;  // the on-screen cell the framing was set in
  QSizeF printCell;   // the printed cell (W x H)
  bool turned;        // the photo lies turned in the printed cell
};

// Where the printed cell's photo box corners fall in the on-screen photo area,
// against where they should fall; the largest distance in screen pixels.
double cropDifference(const CropCase& c, double scale, double degrees, QPointF offsetFraction, double stroke,
                      bool cropLocked) {
  const QSizeF V = c.screenCell;
  const QSizeF area = photoArea(V, stroke, 1);
  const QPointF limit = clampOffset({1e9, 1e9}, clampScale(scale, cropLocked), V, c.photo, cropLocked);
  const QPointF offset(limit.x() * offsetFraction.x(), limit.y() * offsetFraction.y());

  Framing screen{c.photo, V, area, scale, degrees, offset, cropLocked};
  const auto shown = place(screen, kOnScreen);
  const QTransform screenMap = shown.photoToArea(c.photo, area);

  // The printed cell as the composer lays it out.
  const double W = c.printCell.width();
  const double H = c.printCell.height();
  const double s = StrokeUtils::computeStrokeScale({W, H}, V, c.turned);
  const double m = stroke * std::min(V.width(), V.height()) * 0.1 * s;
  const QSizeF box = c.turned ? QSizeF(H - 2 * m, W - 2 * m) : QSizeF(W - 2 * m, H - 2 * m);
  const double f = straightenZoom({W, H}, degrees, SmallAngles::Ignored);
  const double D = std::ceil(std::max(W, H) * std::max(1.0, scale) * f * 2);
  const QSizeF picture(D, std::round(D * c.photo.height() / c.photo.width()));
  const QPointF mapped =
      TransformMapper::mapUiOffsetToCanvas(V, true, box.width(), box.height(), offset.x(), offset.y(), stroke);
  Framing print{picture, box, box, scale, degrees, mapped, cropLocked};
  bool invertible = false;
  const QTransform printInverse = place(print, kInPrint).photoToArea(picture, box).inverted(&invertible);
  EXPECT_TRUE(invertible);

  double worst = 0;
  for (const QPointF corner : {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1), QPointF(1, 1), QPointF(0.5, 0.5)}) {
    const QPointF inPicture = printInverse.map(QPointF(corner.x() * box.width(), corner.y() * box.height()));
    const QPointF inPhoto(inPicture.x() / picture.width() * c.photo.width(),
                          inPicture.y() / picture.height() * c.photo.height());
    const QPointF onScreen = screenMap.map(inPhoto);
    const QPointF expected(corner.x() * area.width(), corner.y() * area.height());
    worst = std::max({worst, std::abs(onScreen.x() - expected.x()), std::abs(onScreen.y() - expected.y())});
  }
  return worst;
}

}  // namespace

// Where the photo covers the cell (crop lock) up to a zoom of 1.8, or sits
// centred at any zoom, the printed crop lands within one screen pixel of the
// shown one. The screen's extra cover pixel is zoomed with the photo, so a
// far pan at zoom 3 drifts by up to 1.5 pixels at the far edge (checked too).
TEST(FramingGeometry, ScreenAndPrintCropAgreeWithinOnePixel) {
  const CropCase cases[] = {
      {{3000, 4000}, {270, 360}, {2445, 3260}, false},
      {{4000, 3000}, {360, 270}, {2445, 3260}, true},
      {{4000, 4000}, {300, 300}, {2445, 2445}, false},
      {{6000, 4000}, {270, 360}, {1760, 2347}, false},  // a photo wider than its cell
  };
  for (const auto& c : cases) {
    for (double degrees : {0.0, 0.005, 6.5, -15.0}) {
      for (double stroke : {0.0, 0.2}) {
        auto label = [&](double scale, QPointF f, bool locked) {
          return std::to_string(c.photo.width()) + "x" + std::to_string(c.photo.height()) + " scale " +
                 std::to_string(scale) + " angle " + std::to_string(degrees) + " offset " + std::to_string(f.x()) +
                 "," + std::to_string(f.y()) + " stroke " + std::to_string(stroke) + (locked ? " locked" : "");
        };
        for (double scale : {1.0, 1.4, 1.8}) {
          for (QPointF f : {QPointF(0, 0), QPointF(0.7, -0.4), QPointF(-1, 1)})
            EXPECT_LE(cropDifference(c, scale, degrees, f, stroke, true), 1.0) << label(scale, f, true);
        }
        for (double scale : {0.5, 1.0, 3.0})
          EXPECT_LE(cropDifference(c, scale, degrees, {0, 0}, stroke, false), 1.0) << label(scale, {0, 0}, false);
        EXPECT_LE(cropDifference(c, 3.0, degrees, {-1, 1}, stroke, true), 1.75) << label(3.0, {-1, 1}, true);
      }
    }
  }
}
