#include <gtest/gtest.h>

#include <cmath>

#include "app/features/effects/rendering/style_refinement.h"

namespace {

using R = StyleRefinement;

struct Bounds {
  int top = -1, bottom = -1, left = -1, right = -1;
  int count = 0;
};

Bounds markedBounds(const std::vector<uint8_t>& mask, int width) {
  Bounds b;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (!mask[i]) continue;
    const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
    if (b.count++ == 0) b = {y, y, x, x, 1};
    b.top = std::min(b.top, y);
    b.bottom = std::max(b.bottom, y);
    b.left = std::min(b.left, x);
    b.right = std::max(b.right, x);
  }
  return b;
}

QImage picture(QSize size, const std::function<int(int, int)>& grey) {
  QImage image(size, QImage::Format_RGB888);
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x) image.setPixelColor(x, y, QColor(grey(x, y), grey(x, y), grey(x, y)));
  }
  return image;
}

}  // namespace

TEST(StyleRefinement, FaceBoxesAreScaledAndGrown) {
  // A 100 × 100 face at (1000, 500) of a 4000 × 3000 photo styled to 1024 × 768.
  const auto mask = R::faceMask(1024, 768, {4000, 3000}, {FaceBoundingBox{1000, 500, 100, 100}});
  const Bounds b = markedBounds(mask, 1024);
  EXPECT_EQ(b.top, 122);
  EXPECT_EQ(b.bottom, 159);
  EXPECT_EQ(b.left, 250);
  EXPECT_EQ(b.right, 287);
  EXPECT_EQ(b.count, (159 - 122 + 1) * (287 - 250 + 1));

  // A box over the corner stays inside the picture.
  const Bounds corner = markedBounds(R::faceMask(100, 50, {100, 50}, {FaceBoundingBox{90, 40, 30, 30}}), 100);
  EXPECT_EQ(corner.right, 99);
  EXPECT_EQ(corner.bottom, 49);
}

TEST(StyleRefinement, ABoxThatIsNoNumberStopsTheMarking) {
  const FaceBoundingBox first{10, 10, 10, 10}, broken{NAN, 0, 10, 10}, after{60, 30, 10, 10};
  const Bounds b = markedBounds(R::faceMask(100, 50, {100, 50}, {first, broken, after}), 100);
  EXPECT_EQ(b.right, 22);  // the first box only: 8 + 14
}

TEST(StyleRefinement, AGentleRampRefinedAgainstItselfStaysAsItWas) {
  // Edges below the threshold darken nothing, and a linear ramp's blur is itself.
  const QImage ramp = picture({64, 48}, [](int x, int) { return 60 + x; });
  for (const bool print : {false, true}) {
    const QImage refined = R::refine(print, ramp, ramp, {});
    ASSERT_EQ(refined.size(), ramp.size());
    for (int x = 1; x < 63; ++x) EXPECT_EQ(refined.pixelColor(x, 24), ramp.pixelColor(x, 24)) << x;
  }
}

TEST(StyleRefinement, HardEdgesAreDarkerAtPrintQuality) {
  const QImage edge = picture({40, 20}, [](int x, int) { return x < 20 ? 0 : 255; });
  const QImage screen = R::refine(false, edge, edge, {});
  const QImage print = R::refine(true, edge, edge, {});
  // The white side next to the edge is darkened, more so for print.
  EXPECT_LT(screen.pixelColor(20, 10).red(), 240);
  EXPECT_LT(print.pixelColor(20, 10).red(), screen.pixelColor(20, 10).red());
  // Away from the edge both are untouched.
  EXPECT_EQ(print.pixelColor(30, 10), QColor(255, 255, 255));
  EXPECT_EQ(screen.pixelColor(5, 10), QColor(0, 0, 0));
}

TEST(StyleRefinement, SourceDetailIsTwiceAsStrongInsideFaces) {
  // Styled grey 78 over a source of grey 200: d = 122 × 0.15 outside, × 0.3 inside.
  const QImage styled = picture({200, 100}, [](int, int) { return 78; });
  const QImage source = picture({400, 200}, [](int, int) { return 200; });  // scaled to the styled size
  const QImage out = R::refine(true, styled, source, {FaceBoundingBox{100, 50, 50, 50}});
  ASSERT_EQ(out.size(), QSize(200, 100));
  // The box (50, 25, 25, 25) grown by 20 %: columns 45..80, rows 20..55.
  struct Case {
    int x, y, grey;
  } cases[] = {{10, 10, 96}, {60, 40, 115}, {45, 20, 115}, {80, 55, 115}, {81, 55, 96}, {80, 56, 96}};
  for (const auto& c : cases) {
    EXPECT_EQ(out.pixelColor(c.x, c.y), QColor(c.grey, c.grey, c.grey)) << c.x << "," << c.y;
  }
}
