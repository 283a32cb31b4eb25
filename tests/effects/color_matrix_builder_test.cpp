/*
 * Pins down the 4 × 5 colour matrices behind the effects: the values of each builder, how two
 * matrices multiply, and the order in which a model's effects are combined. A matrix holds four
 * rows of five entries, the fifth being an offset on the 0..255 scale. The combined matrix serves
 * the screen and the print cell, which differ in two ways tested here: the print leaves out
 * positive exposure and very faint temperature, and it answers none instead of an identity.
 * Expected matrices are spelled out by small helpers, so the builders are not checked against
 * themselves except where composition is the subject.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/features/effects/models/image_effects_model.h"
#include "app/features/effects/rendering/color_matrix_builder.h"
#include "app/features/effects/rendering/pixel_effects.h"

namespace {

using B = ColorMatrixBuilder;

// Compares all twenty entries with plain expectations, so one run shows each entry that is off. A
// tolerance of 0 demands exact equality.
void expectMatrixNear(const ColorMatrix& actual, const ColorMatrix& expected, double tolerance = 1e-9) {
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "entry " << i;
}

// Scales the channels separately and adds the same offset to all three. The alpha row stays 0, 0,
// 0, 1, 0, so opacity is not touched.
ColorMatrix diag(double r, double g, double b, double offset) {
  return {r, 0, 0, 0, offset, 0, g, 0, 0, offset, 0, 0, b, 0, offset, 0, 0, 0, 1, 0};
}

// Mixes the channels without an offset. In the saturation, grayscale and hue cases below each row
// sums to 1, which keeps greys as they are.
ColorMatrix rows(std::array<double, 3> r, std::array<double, 3> g, std::array<double, 3> b) {
  return {r[0], r[1], r[2], 0, 0, g[0], g[1], g[2], 0, 0, b[0], b[1], b[2], 0, 0, 0, 0, 0, 1, 0};
}

// One pixel through a matrix, on the reals (no rounding).
std::array<double, 4> applyTo(const ColorMatrix& m, std::array<double, 4> p) {
  std::array<double, 4> out{};
  for (int i = 0; i < 4; ++i) {
    // Starts from the offset and adds the weighted channels. Nothing is clamped to 0..255, which
    // the comparison of product and stepwise result relies on.
    out[i] = m[i * 5 + 4];
    for (int k = 0; k < 4; ++k) out[i] += m[i * 5 + k] * p[k];
  }
  return out;
}

ImageEffectsModel with(EffectType type, double value) { return ImageEffectsModel().setEffect(type, value); }

}  // namespace

TEST(ColorMatrixBuilder, NeutralValuesGiveTheIdentity) {
  // A model with each type set to its default must act like an empty one. Brightness is a case of
  // its own because its neutral value is 0.5, not 0.
  ImageEffectsModel allDefaults;
  for (EffectType type : kAllEffectTypes) allDefaults = allDefaults.setEffect(type, EffectTypeExtension::defaultValue(type));
  for (const ImageEffectsModel& model : {ImageEffectsModel(), allDefaults, with(EffectType::brightness, 0.5)}) {
    EXPECT_EQ(B::createCombinedMatrix(model), B::identity());
    EXPECT_EQ(B::createCombinedMatrix(model, true), B::identity());
    // The print answers none here, so its caller can tell that there is no matrix to apply without
    // comparing entries.
    EXPECT_EQ(B::createPrintCellMatrix(model), std::nullopt);
  }
  // Effects drawn elsewhere (sharpness, blur, vignette, border) add no matrix.
  ImageEffectsModel nonColour = ImageEffectsModel()
                                    .setEffect(EffectType::sharpness, 0.5)
                                    .setEffect(EffectType::blur, 0.5)
                                    .setEffect(EffectType::vignette, 1)
                                    .setEffect(EffectType::stroke, 1)
                                    .setEffect(EffectType::strokeColor, 0);
  EXPECT_EQ(B::createCombinedMatrix(nonColour), B::identity());
  EXPECT_EQ(B::createPrintCellMatrix(nonColour), std::nullopt);
}

TEST(ColorMatrixBuilder, ExposureAmountReadsBothScales) {
  // Inside ±100 the value is divided by 100. Outside it, (x − 0.5) × 2 is clamped, so 100.25 gives
  // 199.5 and ends at 1, and −100.5 ends at −1.
  struct Case {
    double x, amount;
  } cases[] = {
      {0, 0},     {50, 0.5},  {-100, -1}, {100, 1},  {-30, -0.3},
      {150, 1},   // outside ±100: the host's 0..1 scale, (150 − 0.5) × 2 clamped
      {-150, -1}, {100.25, 1}, {-100.5, -1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(B::exposureAmount(c.x), c.amount) << c.x;
}

TEST(ColorMatrixBuilder, SingleEffectMatrices) {
  // Darkening is a power of two whose exponent grows with the amount, so −50 gives the square root
  // of this factor: 0.2264² ≈ 0.0513.
  const double s100 = std::pow(2.0, -18 / 4.2);  // ≈ 0.0513
  // The numbers show which tone each effect holds still. Exposure 50 keeps white, 0.725 × 255 +
  // 70.125 = 255, and so does shadow 1, 0.55 × 255 + 114.75 = 255. Highlight has no offset and
  // keeps black. Contrast turns around 128: 128 × 1.55 − 70.4 = 128. Brightness is a pure shift of
  // 561 per unit from 0.5, so 0.6 adds 56.1.
  struct Case {
    const char* name;
    ColorMatrix actual;
    ColorMatrix expected;
  } cases[] = {
      {"exposure 50", B::createExposureMatrix(50), diag(0.725, 0.725, 0.725, 70.125)},
      {"exposure 100", B::createExposureMatrix(100), diag(0.45, 0.45, 0.45, 140.25)},
      {"exposure -100", B::createExposureMatrix(-100), diag(s100, s100, s100, 0)},
      {"exposure -50", B::createExposureMatrix(-50), diag(0.22643091606597668, 0.22643091606597668, 0.22643091606597668, 0)},
      {"exposure 150", B::createExposureMatrix(150), diag(0.45, 0.45, 0.45, 140.25)},
      {"exposure 0", B::createExposureMatrix(0), B::identity()},
      {"brightness 0", B::createBrightnessMatrixEnhanced(0), diag(1, 1, 1, -280.5)},
      {"brightness 0.6", B::createBrightnessMatrixEnhanced(0.6), diag(1, 1, 1, 56.1)},
      {"contrast 1", B::createContrastMatrixEnhanced(1), diag(1.55, 1.55, 1.55, -70.4)},
      {"contrast -1", B::createContrastMatrixEnhanced(-1), diag(0.45, 0.45, 0.45, 70.4)},
      {"contrast 3 (clamped)", B::createContrastMatrixEnhanced(3), diag(1.55, 1.55, 1.55, -70.4)},
      {"saturation 0", B::createSaturationMatrixEnhanced(0),
       rows({0.3086, 0.6094, 0.082}, {0.3086, 0.6094, 0.082}, {0.3086, 0.6094, 0.082})},
      {"saturation 1", B::createSaturationMatrixEnhanced(1),
       rows({1.6914, -0.6094, -0.082}, {-0.3086, 1.3906, -0.082}, {-0.3086, -0.6094, 1.918})},
      {"grayscale 1", B::createGrayscaleMatrixEnhanced(1),
       rows({0.299, 0.587, 0.114}, {0.299, 0.587, 0.114}, {0.299, 0.587, 0.114})},
      {"grayscale 0.5", B::createGrayscaleMatrixEnhanced(0.5),
       rows({0.6495, 0.2935, 0.057}, {0.1495, 0.7935, 0.057}, {0.1495, 0.2935, 0.557})},
      {"hue 0.5", B::createHueRotationMatrix(0.5),
       rows({-0.574, 1.43, 0.144}, {0.426, 0.43, 0.144}, {0.426, 1.43, -0.856})},
      {"hue 0.25", B::createHueRotationMatrix(0.25),
       rows({0, 0, 1}, {0.356, 0.855, -0.211}, {-0.574, 1.43, 0.144})},
      {"temperature -1", B::createTemperatureMatrix(-1), diag(0.8, 0.95, 1.25, 0)},
      {"temperature 1", B::createTemperatureMatrix(1), diag(1.25, 1.05, 0.75, 0)},
      {"wbTint 1", B::createWbTintMatrix(1), diag(1.15, 0.8, 1.1, 0)},
      {"wbTint -1", B::createWbTintMatrix(-1), diag(0.85, 1.2, 0.9, 0)},
      {"shadow 1", B::createShadowsMatrix(1), diag(0.55, 0.55, 0.55, 114.75)},
      {"shadow -1", B::createShadowsMatrix(-1), diag(1.45, 1.45, 1.45, -114.75)},
      {"highlight 1", B::createHighlightsMatrix(1), diag(1.45, 1.45, 1.45, 0)},
      {"highlight -0.5", B::createHighlightsMatrix(-0.5), diag(0.775, 0.775, 0.775, 0)},
  };
  // The trace names the failing case, since the helper itself reports just the entry.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectMatrixNear(c.actual, c.expected);
  }
  // Guards the constant the expected values above are built from, so a slip in its formula cannot
  // go unnoticed.
  EXPECT_NEAR(s100, 0.0513, 1e-4);
  // Hue 0 and 1 (a full turn) are both about the identity.
  expectMatrixNear(B::createHueRotationMatrix(0), B::identity(), 1e-12);
  expectMatrixNear(B::createHueRotationMatrix(1), B::identity(), 1e-9);
}

TEST(ColorMatrixBuilder, ProductAppliesTheRightMatrixFirst) {
  const ColorMatrix scale = B::createContrastMatrixEnhanced(1);      // ×1.55, −70.4
  const ColorMatrix offset = B::createBrightnessMatrixEnhanced(0.6);  // +56.1
  // Chosen so that intermediate results leave the range: 20 becomes −39.4 and 240 becomes 301.6
  // after the contrast step. Clamping between the steps would break the equality with the single
  // product.
  const std::array<double, 4> pixel{100, 20, 240, 255};
  // The right factor acts first: 100 × 1.55 − 70.4 + 56.1 = 140.7. With the factors swapped the
  // result would be (100 + 56.1) × 1.55 − 70.4 ≈ 171.6.
  const auto product = applyTo(B::multiplyMatrices(offset, scale), pixel);
  const auto stepwise = applyTo(offset, applyTo(scale, pixel));
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(product[i], stepwise[i], 1e-9);
  EXPECT_NEAR(product[0], 100 * 1.55 - 70.4 + 56.1, 1e-9);
  // Multiplying by 1 and adding 0 loses nothing, hence the tolerance of 0.
  expectMatrixNear(B::multiplyMatrices(B::identity(), scale), scale, 0);
  expectMatrixNear(B::multiplyMatrices(scale, B::identity()), scale, 0);
}

TEST(ColorMatrixBuilder, CompositionOrderLetsHighlightActFirstAndExposureLast) {
  // Grayscale acts on the colour before saturation: pure red becomes grey and stays grey.
  const ImageEffectsModel model =
      ImageEffectsModel().setEffect(EffectType::saturation, 1).setEffect(EffectType::grayscale, 1);
  const ColorMatrix combined = B::createCombinedMatrix(model);
  expectMatrixNear(combined, B::multiplyMatrices(B::createSaturationMatrixEnhanced(1), B::createGrayscaleMatrixEnhanced(1)));
  // Grayscale turns red into 0.299 × 255 = 76.245 in each channel, and saturation leaves that grey
  // alone. Saturating first would end near 73.8 instead.
  const auto red = applyTo(combined, {255, 0, 0, 255});
  EXPECT_NEAR(red[0], 76.245, 1e-9);
  EXPECT_NEAR(red[1], 76.245, 1e-9);
  EXPECT_NEAR(red[2], 76.245, 1e-9);

  // All ten steps: the product in the fixed order, whatever order the values were set in.
  ImageEffectsModel all = ImageEffectsModel()
                              .setEffect(EffectType::highlight, 0.3)
                              .setEffect(EffectType::shadow, -0.2)
                              .setEffect(EffectType::wbTint, 0.4)
                              .setEffect(EffectType::temperature, -0.6)
                              .setEffect(EffectType::hue, 0.1)
                              .setEffect(EffectType::grayscale, 0.3)
                              .setEffect(EffectType::saturation, 0.7)
                              .setEffect(EffectType::contrast, 0.5)
                              .setEffect(EffectType::brightness, 0.45)
                              .setEffect(EffectType::exposure, -40);
  ColorMatrix expected = B::identity();
  for (const ColorMatrix& m :
       {B::createExposureMatrix(-40), B::createBrightnessMatrixEnhanced(0.45), B::createContrastMatrixEnhanced(0.5),
        B::createSaturationMatrixEnhanced(0.7), B::createGrayscaleMatrixEnhanced(0.3), B::createHueRotationMatrix(0.1),
        B::createTemperatureMatrix(-0.6), B::createWbTintMatrix(0.4), B::createShadowsMatrix(-0.2),
        B::createHighlightsMatrix(0.3)}) {
    // Multiplying on the right makes the first matrix of the list act last and the last one act
    // first. Reordering the list changes the expected product.
    expected = B::multiplyMatrices(expected, m);
  }
  // Exposure is negative and temperature well above its print threshold here, so screen and print
  // must agree completely.
  expectMatrixNear(B::createCombinedMatrix(all), expected);
  // The print builds the same product from the same builders.
  const auto print = B::createPrintCellMatrix(all);
  ASSERT_TRUE(print);
  expectMatrixNear(*print, expected);
}

TEST(ColorMatrixBuilder, PositiveExposureIsLeftToTheToneCurve) {
  const ImageEffectsModel bright = with(EffectType::exposure, 50);
  expectMatrixNear(B::createCombinedMatrix(bright), diag(0.725, 0.725, 0.725, 70.125));
  // With the flag set, positive exposure drops out of the matrix, because the tone curve brightens
  // instead. Keeping both would brighten the photo twice.
  EXPECT_EQ(B::createCombinedMatrix(bright, true), B::identity());
  EXPECT_EQ(B::createPrintCellMatrix(bright), std::nullopt);

  const ImageEffectsModel dark = with(EffectType::exposure, -100);
  // Negative exposure has no tone curve to fall back on and stays in the matrix, whatever the flag
  // says.
  expectMatrixNear(B::createCombinedMatrix(dark, true), B::createExposureMatrix(-100));
  ASSERT_TRUE(B::createPrintCellMatrix(dark));
  expectMatrixNear(*B::createPrintCellMatrix(dark), B::createExposureMatrix(-100));
}

TEST(ColorMatrixBuilder, PrintTakesTemperatureOnlyAboveOneThousandth) {
  const ImageEffectsModel faint = with(EffectType::temperature, 0.0005);
  // On screen even this tiny shift is applied, so the matrix is not exactly the identity. The
  // print skips it, and −0.0011 below shows that the size counts, not the sign.
  EXPECT_NE(B::createCombinedMatrix(faint), B::identity());
  EXPECT_EQ(B::createPrintCellMatrix(faint), std::nullopt);
  ASSERT_TRUE(B::createPrintCellMatrix(with(EffectType::temperature, -0.0011)));
}

TEST(ColorMatrixBuilder, ExposureSoftLightGray) {
  // Takes the amount, not the slider value, and maps 0..1 to 0.5..1. Soft light with 0.5 changes
  // nothing, so a negative amount ends there and 3 is cut to 1.
  EXPECT_DOUBLE_EQ(B::exposureSoftLightGray(0.5), 0.75);
  EXPECT_DOUBLE_EQ(B::exposureSoftLightGray(1), 1);
  EXPECT_DOUBLE_EQ(B::exposureSoftLightGray(-1), 0.5);
  EXPECT_DOUBLE_EQ(B::exposureSoftLightGray(3), 1);
}

TEST(ColorMatrixBuilder, FrameColorMatrix) {
  EXPECT_TRUE(B::frameColorIsNeutral(0, 0, 0));
  EXPECT_FALSE(B::frameColorIsNeutral(0, 0, 0.1));
  expectMatrixNear(B::createFrameColorMatrix(0, 0, 0), B::identity(), 1e-15);
  // Frame brightness is measured from 0, unlike the photo's 0.5, and shifts by 165.75 per unit:
  // 0.2 × 165.75 = 33.15.
  expectMatrixNear(B::createFrameColorMatrix(0.2, 0, 0), diag(1, 1, 1, 33.15));
  expectMatrixNear(B::createFrameColorMatrix(1, 0, 0), diag(1, 1, 1, 165.75));
  // Saturation 1 (s = 1.65) and temperature 1 (t = 0.65: offsets 26, 6.5, −32.5).
  const ColorMatrix m = B::createFrameColorMatrix(0, 1, 1);
  // Saturation fills the three colour columns and temperature just the offsets, so both can be
  // read from one matrix.
  const ColorMatrix expected = {0.2126 + 0.7874 * 1.65, 0.7152 * -0.65, 0.0722 * -0.65, 0, 26,
                                0.2126 * -0.65, 0.7152 + 0.2848 * 1.65, 0.0722 * -0.65, 0, 6.5,
                                0.2126 * -0.65, 0.7152 * -0.65, 0.0722 + 0.9278 * 1.65, 0, -32.5,
                                0, 0, 0, 1, 0};
  expectMatrixNear(m, expected, 1e-12);
  // A grey pixel keeps its grey under any saturation: the rows sum to 1.
  const auto grey = applyTo(B::createFrameColorMatrix(0, -1, 0), {90, 90, 90, 255});
  EXPECT_NEAR(grey[0], 90, 1e-9);
  EXPECT_NEAR(grey[2], 90, 1e-9);
}

TEST(ColorMatrixBuilder, IsIdentityTolerance) {
  ColorMatrix m = B::identity();
  // The tolerance itself still counts as identity.
  m[4] = 0.0001;
  EXPECT_TRUE(B::isIdentity(m));
  m[4] = 0.00011;
  EXPECT_FALSE(B::isIdentity(m));
  // A comparison with NaN is false, so a check that looks for a difference above the tolerance
  // would take this matrix for the identity. It must demand a difference within it.
  m[4] = std::nan("");
  EXPECT_FALSE(B::isIdentity(m));
}
