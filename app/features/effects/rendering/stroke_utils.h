// The factor by which stroke widths chosen on screen are scaled for print.
#pragma once

#include <QSizeF>
#include <optional>

class StrokeUtils {
 public:
  StrokeUtils() = delete;
  // Printed cell over on-screen cell (the smaller of the two side ratios; the
  // sides swapped when the photo is turned in the printed cell). 1 without a
  // viewport or with a side not above 0.
  static double computeStrokeScale(QSizeF cellSize, std::optional<QSizeF> viewportSize, bool rotated);
};
