/*
 * Takes the smaller of the two side ratios, so strokes grow no more than either side does.
 */
#include "app/features/effects/rendering/stroke_utils.h"

#include <algorithm>

double StrokeUtils::computeStrokeScale(QSizeF cellSize, std::optional<QSizeF> viewportSize, bool rotated) {
  // Written as negated comparisons so that a NaN side also gives 1.
  if (!viewportSize || !(viewportSize->width() > 0) || !(viewportSize->height() > 0) || !(cellSize.width() > 0) ||
      !(cellSize.height() > 0))
    return 1.0;
  if (rotated)
    return std::min(cellSize.height() / viewportSize->width(), cellSize.width() / viewportSize->height());
  return std::min(cellSize.width() / viewportSize->width(), cellSize.height() / viewportSize->height());
}
