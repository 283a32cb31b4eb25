// Per-pixel colour operations shared by the screen, the print cell composer
// and the frame bake: colour matrices, the exposure tone curve and soft light.
//
// Qt's own soft-light composition truncates where the blend formula rounds
// (up to 2 levels off), and Qt has no colour-matrix filter, so both are done
// here, on non-premultiplied pixels, rounding halves away from zero.
#pragma once

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "app/features/effects/rendering/color_matrix_builder.h"

// What the screen does to a picture's pixels: an opaque grey laid over it in
// soft light first, then a colour matrix.
struct PixelFilter {
  std::optional<int> softLightGray;
  std::optional<ColorMatrix> matrix;

  bool isNeutral() const { return !softLightGray && !matrix; }
  // Equal filters give equal texts; part of the rendered picture's cache key.
  QString signature() const;
  bool operator==(const PixelFilter&) const = default;
};

using ToneTable = std::array<std::uint8_t, 256>;

class PixelEffects {
 public:
  PixelEffects() = delete;

  // The print tone curve for positive exposure: x = v / 255, curve = √x above
  // 0.25, else 16x³ − 12x² + 4x; entry = round((x + (curve − x) × p) × 255)
  // with p = amount clamped to 0..1.
  static ToneTable exposureToneTable(double amount);

  // The soft-light blend of an opaque grey `gray` (0..255) over each value
  // (W3C compositing). A grey above the middle is the tone curve above with
  // p = 2 × gray / 255 − 1, so the screen and the print lift tones alike.
  static ToneTable softLightTable(int gray);

  // Red, green and blue of every pixel through `table`; alpha stays. The
  // picture becomes ARGB32 (non-premultiplied) when it is of another format.
  static void applyToneTable(QImage& image, const ToneTable& table);

  // Every pixel through `matrix`, each result rounded and clamped to 0..255.
  // Returns an ARGB32 (non-premultiplied) picture.
  static QImage applyColorMatrix(const QImage& image, const ColorMatrix& matrix);
  // The same on `image` itself, which becomes ARGB32 when it is of another format.
  static void applyColorMatrixInPlace(QImage& image, const ColorMatrix& matrix);

  // Soft light, then the matrix. Returns an ARGB32 picture.
  static QImage applyFilter(const QImage& image, const PixelFilter& filter);

  // Halves away from zero, clamped to 0..255; a NaN gives 0.
  static std::uint8_t toByte(double value);
};
