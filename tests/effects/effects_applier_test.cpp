/*
 * Checks what the model's effects turn into when a photo is drawn: a pixel filter of soft light
 * grey and matrix, a border, and a vignette. The first tests compare the derived numbers, the
 * later ones paint onto small images and probe single pixels. Probes keep away from blended edges
 * or allow a tolerance, since smoothing may shift those values.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "app/features/effects/models/image_effects_model.h"
#include "app/features/effects/rendering/effects_applier.h"

namespace {

ImageEffectsModel with(EffectType type, double value) { return ImageEffectsModel().setEffect(type, value); }

}  // namespace

TEST(EffectsApplier, PhotoFilter) {
  // The grey is the soft light level times 255: exposure 50 gives 0.75 × 255 = 191.25, so 191.
  // Exposure 0.01 gives 127.51, so 128. Hue 1e-9 does build a matrix, but one within the identity
  // tolerance, which is dropped.
  struct Case {
    const char* name;
    ImageEffectsModel model;
    std::optional<int> gray;
    bool matrix;
  } cases[] = {
      {"no effects", ImageEffectsModel(), std::nullopt, false},
      {"stored default", with(EffectType::brightness, 0.5), std::nullopt, false},
      {"exposure 50", with(EffectType::exposure, 50), 191, false},
      {"exposure 100", with(EffectType::exposure, 100), 255, false},
      {"exposure 0.01", with(EffectType::exposure, 0.01), 128, false},
      {"exposure -100", with(EffectType::exposure, -100), std::nullopt, true},
      {"hue below the tolerance", with(EffectType::hue, 1e-9), std::nullopt, false},
      {"exposure 50 and contrast", with(EffectType::exposure, 50).setEffect(EffectType::contrast, 0.2), 191, true},
      {"vignette only", with(EffectType::vignette, 1), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelFilter filter = EffectsApplier::photoFilter(c.model);
    EXPECT_EQ(filter.softLightGray, c.gray);
    EXPECT_EQ(filter.matrix.has_value(), c.matrix);
    EXPECT_EQ(filter.isNeutral(), !c.gray && !c.matrix);
  }
}

TEST(EffectsApplier, FrameFilterIsNeutralOnlyAtZero) {
  EXPECT_TRUE(EffectsApplier::frameFilter(0, 0, 0).isNeutral());
  const PixelFilter filter = EffectsApplier::frameFilter(0.2, 0, 0);
  ASSERT_TRUE(filter.matrix);
  EXPECT_DOUBLE_EQ((*filter.matrix)[4], 33.15);
  EXPECT_FALSE(filter.softLightGray);
}

TEST(EffectsApplier, StrokeOverlayWidthAndColour) {
  // Without a viewport a full stroke is 40 wide; with one it is a tenth of the shorter side. Half
  // a stroke in 500 by 800 gives 0.5 × 50 = 25. Colour 0 would be fully transparent as ARGB, so it
  // stands for white.
  struct Case {
    const char* name;
    ImageEffectsModel model;
    std::optional<QSizeF> viewport;
    double width;
    QColor color;
  } cases[] = {
      {"no viewport", with(EffectType::stroke, 1), std::nullopt, 40, Qt::white},
      {"300 by 200", with(EffectType::stroke, 1), QSizeF(300, 200), 20, Qt::white},
      {"half width", with(EffectType::stroke, 0.5), QSizeF(500, 800), 25, Qt::white},
      {"no stroke", with(EffectType::stroke, 0), QSizeF(300, 200), 0, Qt::white},
      {"colour 0 is white", with(EffectType::stroke, 1).setEffect(EffectType::strokeColor, 0), std::nullopt, 40,
       Qt::white},
      {"ARGB colour", with(EffectType::stroke, 1).setEffect(EffectType::strokeColor, 4294916912.0), std::nullopt, 40,
       QColor(255, 59, 48)},
      {"translucent", with(EffectType::stroke, 1).setEffect(EffectType::strokeColor, 0x80102030), std::nullopt, 40,
       QColor(16, 32, 48, 128)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StrokeOverlay stroke = EffectsApplier::strokeOverlay(c.model, c.viewport);
    EXPECT_DOUBLE_EQ(stroke.width, c.width);
    EXPECT_EQ(stroke.isEmpty(), c.width == 0);
    // An empty border is never drawn, so its colour is left open.
    if (!stroke.isEmpty()) {
      EXPECT_EQ(stroke.color, c.color);
    }
  }
}

TEST(EffectsApplier, PaintsTheBorderInsideTheBox) {
  QImage image(100, 80, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels; the probes for untouched areas need a known start.
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixels are read.
    QPainter painter(&image);
    EffectsApplier::paintStrokeOverlay(painter, QRectF(0, 0, 100, 80), {10, QColor(255, 0, 0)});
  }
  EXPECT_EQ(image.pixel(5, 40), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(50, 75), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(11, 40), 0u);  // inside the band: untouched
  EXPECT_EQ(image.pixel(50, 40), 0u);
  EXPECT_LT(qAlpha(image.pixel(0, 0)), 255);  // the rounded corner
}

TEST(EffectsApplier, VignetteDarkensTowardsTheEdges) {
  // Opacity is 0.65 × v, held between 0 and 0.85: 2 would give 1.3 and is cut.
  struct Case {
    double v, opacity;
  } cases[] = {{1, 0.65}, {0.5, 0.325}, {2, 0.85}, {0, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(EffectsApplier::vignetteOpacity(c.v), c.opacity) << c.v;

  // A 100 × 300 box: radius 100 from the centre (50, 150).
  QImage image(100, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    EffectsApplier::paintVignetteOverlay(painter, QRectF(0, 0, 100, 300), 1);
  }
  EXPECT_EQ(image.pixel(50, 150), qRgb(255, 255, 255));  // centre
  EXPECT_EQ(image.pixel(50, 95), qRgb(255, 255, 255));   // 0.55 of the radius
  EXPECT_NEAR(qRed(image.pixel(50, 0)), 89, 1);           // beyond the radius: 255 × (1 − 0.65)
  // The fade is not one straight ramp from 0.55 to the edge: that would give about 163 here,
  // outside the tolerance.
  EXPECT_NEAR(qRed(image.pixel(50, 70)), 172, 3);         // 0.8 of the radius: half the opacity
}
