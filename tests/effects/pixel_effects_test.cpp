#include <gtest/gtest.h>

#include <cmath>

#include "app/features/effects/rendering/color_matrix_builder.h"
#include "app/features/effects/rendering/pixel_effects.h"

namespace {

QImage strip(std::initializer_list<QRgb> pixels) {
  QImage image(static_cast<int>(pixels.size()), 1, QImage::Format_ARGB32);
  int x = 0;
  for (QRgb p : pixels) image.setPixel(x++, 0, p);
  return image;
}

QImage greyRamp(std::initializer_list<int> values) {
  QImage image(static_cast<int>(values.size()), 1, QImage::Format_RGB32);
  int x = 0;
  for (int v : values) image.setPixel(x++, 0, qRgb(v, v, v));
  return image;
}

}  // namespace

TEST(PixelEffects, ColorMatrixRoundsHalvesAwayAndClamps) {
  // ×1.5 − 10 on red, green unchanged, blue inverted, alpha unchanged.
  const ColorMatrix m = {1.5, 0, 0, 0, -10,  //
                         0,   1, 0, 0, 0,    //
                         0,   0, -1, 0, 255, //
                         0,   0, 0, 1, 0};
  const QImage out = PixelEffects::applyColorMatrix(
      strip({qRgba(0, 7, 0, 255), qRgba(101, 255, 255, 128), qRgba(200, 0, 100, 0)}), m);
  ASSERT_EQ(out.format(), QImage::Format_ARGB32);
  EXPECT_EQ(out.pixel(0, 0), qRgba(0, 7, 255, 255));      // −10 clamps to 0
  EXPECT_EQ(out.pixel(1, 0), qRgba(142, 255, 0, 128));    // 141.5 rounds up; alpha kept, not premultiplied
  EXPECT_EQ(out.pixel(2, 0), qRgba(255, 0, 155, 0));      // 290 clamps to 255; colour kept under alpha 0
}

TEST(PixelEffects, ColorMatrixOfAFrameBrightness) {
  // Frame brightness 1 adds 165.75: 88 → 253.75 → 254 and 89 → 254.75 → 255.
  const QImage out = PixelEffects::applyColorMatrix(strip({qRgba(88, 89, 0, 200)}),
                                                    ColorMatrixBuilder::createFrameColorMatrix(1, 0, 0));
  EXPECT_EQ(out.pixel(0, 0), qRgba(254, 255, 166, 200));
}

TEST(PixelEffects, ColorMatrixOfNaNGivesBlackNotACrash) {
  ColorMatrix m = ColorMatrixBuilder::identity();
  m[4] = std::nan("");
  const QImage out = PixelEffects::applyColorMatrix(strip({qRgb(10, 20, 30)}), m);
  EXPECT_EQ(qRed(out.pixel(0, 0)), 0);
  EXPECT_EQ(qGreen(out.pixel(0, 0)), 20);
}

TEST(PixelEffects, SoftLightAtSamplePoints) {
  // Hand-computed from the soft-light blend: x + (2·gray/255 − 1)·(D(x) − x),
  // D(x) = √x above 0.25, else 16x³ − 12x² + 4x.
  const int points[] = {0, 1, 16, 32, 63, 64, 65, 128, 200, 254, 255};
  struct Case {
    int gray;
    int expected[11];
  } cases[] = {
      {255, {0, 4, 53, 88, 127, 128, 129, 181, 226, 254, 255}},  // exposure 100
      {191, {0, 2, 34, 60, 95, 96, 97, 154, 213, 254, 255}},     // exposure 50
      {128, {0, 1, 16, 32, 63, 64, 65, 128, 200, 254, 255}},     // the least lift
  };
  for (const auto& c : cases) {
    const ToneTable table = PixelEffects::softLightTable(c.gray);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(table[points[i]], c.expected[i]) << "gray " << c.gray << " at " << points[i];
  }
}

TEST(PixelEffects, SoftLightMatchesThePrintToneCurve) {
  // The full grey is the tone curve at full amount, byte for byte.
  EXPECT_EQ(PixelEffects::softLightTable(255), PixelEffects::exposureToneTable(1));
  // Other greys are the curve at 2·gray/255 − 1; the 8-bit grey keeps them within one level.
  for (double amount : {0.1, 0.25, 0.5, 0.8}) {
    const int gray = static_cast<int>(std::lround(ColorMatrixBuilder::exposureSoftLightGray(amount) * 255));
    const ToneTable screen = PixelEffects::softLightTable(gray);
    const ToneTable print = PixelEffects::exposureToneTable(amount);
    for (int v = 0; v < 256; ++v) EXPECT_LE(std::abs(screen[v] - print[v]), 1) << amount << " at " << v;
  }
  // No amount: no change.
  const ToneTable none = PixelEffects::exposureToneTable(0);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(none[v], v);
  EXPECT_EQ(PixelEffects::exposureToneTable(2), PixelEffects::exposureToneTable(1));
  // A grey darker than the middle darkens (the other half of the blend).
  EXPECT_EQ(PixelEffects::softLightTable(0)[128], 64);
}

TEST(PixelEffects, ToneTableLeavesAlphaAlone) {
  QImage image = strip({qRgba(64, 16, 255, 77)});
  PixelEffects::applyToneTable(image, PixelEffects::exposureToneTable(1));
  EXPECT_EQ(image.pixel(0, 0), qRgba(128, 53, 255, 77));
}

TEST(PixelEffects, FilterLaysSoftLightBeforeTheMatrix) {
  PixelFilter filter;
  filter.softLightGray = 255;
  filter.matrix = ColorMatrix{0.5, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0, 1, 0};
  // 64 → 128 (soft light) → 64 (halved); the other order would give 32 → 88.
  const QImage out = PixelEffects::applyFilter(greyRamp({64}), filter);
  EXPECT_EQ(qRed(out.pixel(0, 0)), 64);
  EXPECT_TRUE(PixelFilter{}.isNeutral());
  EXPECT_NE(filter.signature(), PixelFilter{}.signature());
  PixelFilter other = filter;
  other.softLightGray = 254;
  EXPECT_NE(filter.signature(), other.signature());
}

TEST(PixelEffects, ToByte) {
  struct Case {
    double value;
    int byte;
  } cases[] = {{-0.4, 0}, {0.49999999999999994, 0}, {0.5, 1}, {127.5, 128}, {254.49, 254}, {254.5, 255}, {1e9, 255},
               {std::nan(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(PixelEffects::toByte(c.value), c.byte) << c.value;
}
