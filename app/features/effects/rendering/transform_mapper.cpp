/*
 * Rescales a pan from the on-screen cell to the target box, shrinking the cell by the stroke band
 * first when needed.
 */
#include "app/features/effects/rendering/transform_mapper.h"

#include <algorithm>

#include "app/core/framing/framing_geometry.h"

QPointF TransformMapper::mapUiOffsetToCanvas(QSizeF viewportSize, bool externalStroke, double targetWidth,
                                             double targetHeight, double dx, double dy, double stroke) {
  // The negated comparisons also catch NaN, which `<= 0` would let through.
  if (!(viewportSize.width() > 0) || !(viewportSize.height() > 0)) return {dx, dy};
  const double inset = framing::externalStrokeInset(viewportSize, std::clamp(stroke, 0.0, 1.0));
  QSizeF measured = viewportSize;
  if (externalStroke) {
    // The floor of 1 keeps a band wider than the cell from giving a negative size.
    measured = {std::clamp(viewportSize.width() - 2 * inset, 1.0, 1e9),
                std::clamp(viewportSize.height() - 2 * inset, 1.0, 1e9)};
  }
  return framing::scaleOffset({dx, dy}, measured, {targetWidth, targetHeight});
}
