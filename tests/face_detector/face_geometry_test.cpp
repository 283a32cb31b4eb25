#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/face/blazeface_postprocess.h"
#include "base/face/tile_plan.h"

using face::Face;
using face::Tile;

namespace {

bool holds(const Tile& t, double x, double y, double side) {
  return x >= t.x && y >= t.y && x + side <= t.x + t.side && y + side <= t.y + t.side;
}

Face box(double left, double top, double side, double score) {
  Face f;
  f.left = left;
  f.top = top;
  f.width = f.height = side;
  f.score = score;
  for (auto& p : f.landmarks) p = {left + side / 2, top + side / 2};
  return f;
}

}  // namespace

TEST(TilePlan, EverySmallFaceLiesWholeInASquareThatMakesItBigEnough) {
  const std::vector<std::pair<int, int>> sizes = {{512, 512}, {1280, 960}, {960, 1280}, {2400, 700},
                                                  {768, 224}, {383, 383}, {3000, 500}, {100, 60}};
  for (const auto& [w, h] : sizes) {
    const auto tiles = face::planTiles(w, h);
    const int shorter = std::min(w, h);
    // Faces from a tenth to half the shorter side, anywhere in the picture: one
    // square holds each whole, and the face covers at least a tenth of it (a
    // fifth when the picture is large enough for the finer squares).
    const double least = shorter >= face::kFineTilesFrom ? 0.199 : 0.099;
    for (double side : {shorter / 10.0, shorter / 6.0, shorter / 3.0, shorter / 2.0}) {
      for (double y = 0; y + side <= h; y += side / 3) {
        for (double x = 0; x + side <= w; x += side / 3) {
          bool found = false;
          for (const Tile& t : tiles) found = found || (holds(t, x, y, side) && side / t.side >= least);
          ASSERT_TRUE(found) << w << "x" << h << " face " << side << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST(TilePlan, MarksInnerEdgesAndStaysBoundedOnLongPictures) {
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1280, 960}, {100000, 40}, {40, 100000}, {1, 1}}) {
    const auto tiles = face::planTiles(w, h);
    EXPECT_FALSE(tiles.empty());
    EXPECT_LE(tiles.size(), 100u) << w << "x" << h;
    for (const Tile& t : tiles) {
      EXPECT_EQ(t.innerLeft, t.x > 0);
      EXPECT_EQ(t.innerTop, t.y > 0);
      EXPECT_EQ(t.innerRight, t.x + t.side < w);
      EXPECT_EQ(t.innerBottom, t.y + t.side < h);
    }
  }
  // A square picture is seen whole once, then in three by three squares of half its side.
  const auto square = face::planTiles(600, 600);
  ASSERT_EQ(square.size(), 10u);
  EXPECT_EQ(square[0], (Tile{0, 0, 600}));
  EXPECT_EQ(square[1].side, 300);
  EXPECT_EQ(square[2].x, 150);
}

TEST(BlazeFacePostprocess, DecodesAnchorsWithTheirCellCentreAndSigmoidScore) {
  std::vector<float> logits(face::kCoarseHead.anchors(), -10.f);
  std::vector<float> regressors(size_t(face::kCoarseHead.anchors()) * face::kValuesPerAnchor, 0.f);
  // Cell (x 3, y 5) of the 8 x 8 head, its second anchor: centre (112, 176).
  const int anchor = (5 * 8 + 3) * 6 + 1;
  logits[anchor] = 2.f;  // sigmoid 0.881
  float* r = &regressors[size_t(anchor) * face::kValuesPerAnchor];
  r[0] = 4, r[1] = -6, r[2] = 40, r[3] = 50;
  r[4] = -10, r[5] = -8;  // right eye
  r[8] = 0, r[9] = 5;     // nose tip
  logits[7] = std::numeric_limits<float>::quiet_NaN();
  logits[8] = 0.5f;  // 0.62: below the threshold

  std::vector<Face> out;
  face::decodeHead(face::kCoarseHead, logits.data(), regressors.data(), 0.75, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0].score, 1 / (1 + std::exp(-2.0)), 1e-6);
  EXPECT_DOUBLE_EQ(out[0].left, 112 + 4 - 20);
  EXPECT_DOUBLE_EQ(out[0].top, 176 - 6 - 25);
  EXPECT_DOUBLE_EQ(out[0].width, 40);
  EXPECT_DOUBLE_EQ(out[0].height, 50);
  EXPECT_EQ(out[0].landmarks[face::kRightEye], (face::Point{102, 168}));
  EXPECT_EQ(out[0].landmarks[face::kNoseTip], (face::Point{112, 181}));
}

TEST(BlazeFacePostprocess, WeightedSuppressionMergesOverlapsByScore) {
  const auto merged = face::weightedNonMaxSuppression(
      {box(100, 100, 50, 0.6), box(0, 0, 20, 0.8), box(110, 100, 50, 0.9), box(300, 300, 40, 0.7)}, 0.3);
  ASSERT_EQ(merged.size(), 3u);
  // Strongest first; the two overlapping boxes become their score-weighted mean.
  EXPECT_DOUBLE_EQ(merged[0].score, 0.9);
  EXPECT_DOUBLE_EQ(merged[0].left, (110 * 0.9 + 100 * 0.6) / 1.5);
  EXPECT_DOUBLE_EQ(merged[0].landmarks[0].x, (135 * 0.9 + 125 * 0.6) / 1.5);
  EXPECT_DOUBLE_EQ(merged[1].score, 0.8);
  EXPECT_DOUBLE_EQ(merged[1].left, 0);
  EXPECT_DOUBLE_EQ(merged[2].left, 300);
  EXPECT_DOUBLE_EQ(face::intersectionOverUnion(box(0, 0, 10, 1), box(20, 20, 10, 1)), 0);
  EXPECT_DOUBLE_EQ(face::intersectionOverUnion(box(0, 0, 10, 1), box(0, 0, 0, 1)), 0);
}
