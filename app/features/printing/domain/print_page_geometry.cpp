/*
 * Computes the pixel layout of a page from paper, grid, margins, resolution and magnet size.
 * compute() checks its input, picks the orientation, converts the margins, divides the remaining
 * area into raw cells and then shrinks one side of the cell where the magnet's shape calls for it.
 * Input that allows no layout ends in a PageGeometryError, never in a partly filled result.
 */
#include "app/features/printing/domain/print_page_geometry.h"

#include <algorithm>
#include <cmath>
#include <string>

// For example, 210 mm at 600 dpi is 4960.6, giving 4961 pixels.
int PrintPageGeometry::mmToPx(double mm, int dpi) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); }

int PrintPageGeometry::pageCount(int cells, int rows, int columns) {
  const int perPage = rows * columns;
  if (cells <= 0 || perPage <= 0) return 0;
  // Rounds up in whole numbers: 9 cells at 4 per page give (9 + 3) / 4 = 3.
  return (cells + perPage - 1) / perPage;
}

PageGeometry PrintPageGeometry::compute(int columns, int rows, const MarginsMm& marginsMm, int dpi,
                                        const PaperSizeModel& paper, const std::optional<MagnetSizeModel>& magnet) {
  if (columns < 1 || rows < 1)
    throw PageGeometryError("rows and columns must be at least 1 (got " + std::to_string(rows) + " x " +
                            std::to_string(columns) + ")");
  if (dpi < 1) throw PageGeometryError("the print resolution must be at least 1 dpi");
  if (paper.width < 1 || paper.height < 1) throw PageGeometryError("the paper has no area");

  PageGeometry g;
  const bool magnetKnown = magnet && std::isfinite(magnet->widthCm) && std::isfinite(magnet->heightCm);
  // Compares the whole grid, not one magnet: 3 columns by 2 rows of 5 × 5 cm is 15 against 10, so
  // landscape. The 0.01 cm keeps rounding noise from turning an equal-sided grid.
  g.isLandscape = magnetKnown && magnet->widthCm * columns > magnet->heightCm * rows + 0.01;
  g.paperShortMm = std::min(paper.width, paper.height);
  g.paperLongMm = std::max(paper.width, paper.height);

  // Checked as real numbers before mmToPx() converts to int, so an oversized page is refused
  // before it could overflow.
  const double shortPx = g.paperShortMm / 25.4 * dpi;
  const double longPx = g.paperLongMm / 25.4 * dpi;
  if (longPx > kMaxPageSide || shortPx * longPx > static_cast<double>(kMaxPagePixels))
    throw PageGeometryError("the page is too large at " + std::to_string(dpi) + " dpi");
  const int shortSide = mmToPx(g.paperShortMm, dpi);
  const int longSide = mmToPx(g.paperLongMm, dpi);
  g.pageWidthPx = g.isLandscape ? longSide : shortSide;
  g.pageHeightPx = g.isLandscape ? shortSide : longSide;

  auto margin = [&](const char* key) {
    const double mm = marginsMm.value(QString::fromLatin1(key), 0.0);
    if (!std::isfinite(mm)) throw PageGeometryError(std::string("the ") + key + " margin is not a number");
    return mmToPx(mm, dpi);
  };
  g.marginLeftPx = margin("left");
  g.marginRightPx = margin("right");
  g.marginTopPx = margin("top");
  g.marginBottomPx = margin("bottom");

  // Rounding down keeps the grid inside the margins; up to columns - 1 pixels stay unused.
  g.cellWidthPx = static_cast<int>(
      std::floor(static_cast<double>(g.pageWidthPx - g.marginLeftPx - g.marginRightPx) / columns));
  g.cellHeightPx = static_cast<int>(
      std::floor(static_cast<double>(g.pageHeightPx - g.marginTopPx - g.marginBottomPx) / rows));
  if (g.cellWidthPx < 1 || g.cellHeightPx < 1)
    throw PageGeometryError("the margins leave no room for a cell");

  g.effectiveCellWidthPx = g.cellWidthPx;
  g.effectiveCellHeightPx = g.cellHeightPx;
  if (magnetKnown && magnet->widthCm > 0 && magnet->heightCm > 0) {
    double ratio = magnet->widthCm / magnet->heightCm;
    const bool cellLandscape = g.cellWidthPx > g.cellHeightPx;
    const bool magnetLandscape = magnet->widthCm >= magnet->heightCm;
    // Brings the magnet's ratio to the cell's orientation, so a 7 × 5 magnet in a portrait cell
    // counts as 5 / 7.
    if (cellLandscape != magnetLandscape) ratio = 1 / ratio;
    const double cellRatio = static_cast<double>(g.cellWidthPx) / g.cellHeightPx;
    // Smaller differences leave the raw cell as it is. A 1000 × 1000 cell with a 5 × 7 magnet has
    // 0.714 against 1, so its width shrinks to 714; a side is only ever reduced.
    if (std::abs(ratio - cellRatio) > 0.05) {
      if (ratio < cellRatio) {
        g.effectiveCellWidthPx = std::max(1, static_cast<int>(std::lround(g.cellHeightPx * ratio)));
      } else {
        g.effectiveCellHeightPx = std::max(1, static_cast<int>(std::lround(g.cellWidthPx / ratio)));
      }
      g.magnetAspectRatio = ratio;
    }
  }
  return g;
}
