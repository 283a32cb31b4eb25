// The colour matrices of photo effects and frame colours: one pure builder per
// effect, their product, and the compositions the screen and the print use.
//
// A matrix is 20 reals in row order: rows R, G, B, A; columns r, g, b, a and an
// offset in 0..255 units. Applied to a pixel with non-premultiplied channels in
// 0..255, output channel i is m[i][0]·r + m[i][1]·g + m[i][2]·b + m[i][3]·a + m[i][4],
// clamped to 0..255 (PixelEffects::applyColorMatrix).
#pragma once

#include <array>
#include <optional>

class ImageEffectsModel;

using ColorMatrix = std::array<double, 20>;

class ColorMatrixBuilder {
 public:
  ColorMatrixBuilder() = delete;

  static ColorMatrix identity();

  // Exposure in −1..1: x / 100 on the −100..100 scale; a value outside it is
  // read on the host's 0..1 scale as (x − 0.5) × 2.
  static double exposureAmount(double x);

  // x is the effect's value on its own scale.
  static ColorMatrix createExposureMatrix(double x);
  static ColorMatrix createBrightnessMatrixEnhanced(double x);
  static ColorMatrix createContrastMatrixEnhanced(double x);
  static ColorMatrix createSaturationMatrixEnhanced(double x);
  static ColorMatrix createGrayscaleMatrixEnhanced(double x);
  static ColorMatrix createHueRotationMatrix(double x);
  static ColorMatrix createTemperatureMatrix(double x);
  static ColorMatrix createWbTintMatrix(double x);
  static ColorMatrix createShadowsMatrix(double x);
  static ColorMatrix createHighlightsMatrix(double x);

  // a × b: applied to a colour, b acts first and then a.
  static ColorMatrix multiplyMatrices(const ColorMatrix& a, const ColorMatrix& b);

  // The on-screen matrix of a photo: the identity times, in this order, the
  // matrices of exposure, brightness, contrast, saturation, grayscale, hue,
  // temperature, wbTint, shadow and highlight, each only when its value is
  // off its default (grayscale only above 0). With excludeBrighten, positive
  // exposure is left out: the screen lays a soft-light grey for it instead.
  static ColorMatrix createCombinedMatrix(const ImageEffectsModel& model, bool excludeBrighten = false);

  // The print cell's matrix: the same builders, order and product, never with
  // positive exposure (the print bakes it with the tone curve), temperature
  // only when its magnitude is above 0.001, and none when no step applies.
  static std::optional<ColorMatrix> createPrintCellMatrix(const ImageEffectsModel& model);

  // Grey level of the soft-light layer for positive exposure, in 0.5..1.
  static double exposureSoftLightGray(double amount);

  // A frame picture's colour adjustment: brightness, saturation and
  // temperature in −1..1, shared by the screen and the print's frame bake.
  // All three 0 means the frame is drawn unchanged (frameColorIsNeutral).
  static ColorMatrix createFrameColorMatrix(double brightness, double saturation, double temperature);
  static bool frameColorIsNeutral(double brightness, double saturation, double temperature);

  // True when every entry is within `tolerance` of the identity's.
  static bool isIdentity(const ColorMatrix& m, double tolerance = 0.0001);
};
