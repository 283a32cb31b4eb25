/*
 * Works out the size of one grid cell on the page and the pixels to bake it at. The page goes from
 * millimetres to points, loses its margins, is divided by the grid, fitted to the magnet where
 * needed and turned into pixels. The instance methods fetch the current magnet size and hand it to
 * the static overload, which does the arithmetic from its arguments alone.
 */
#include "app/features/printing/domain/native_v2_adapter.h"

#include <algorithm>
#include <cmath>

#include "app/core/services/service_locator.h"
#include "app/features/magnet/magnet_size_manager.h"

CellBakeSizing NativeV2Adapter::computeCellBakeSizing(int columns, const MarginsMm& marginsMm,
                                                      const PaperSizeModel& paper, int rows) const {
  std::optional<MagnetSizeModel> magnet;
  bool predefined = false;
  if (auto* manager = ServiceLocator::tryGet<MagnetSizeManager>()) {
    magnet = manager->currentSize();
    predefined = manager->isPredefinedSize(*magnet);
  }
  return computeCellBakeSizing(columns, marginsMm, paper, rows, magnet, predefined);
}

int NativeV2Adapter::printCopyMaxEdge(const BackgroundPrintSettings& settings, int fallback) const {
  if (!settings.paper) return fallback;
  return printCopyMaxEdge(settings.cols, settings.marginsMm(), *settings.paper, settings.rows, fallback);
}

int NativeV2Adapter::printCopyMaxEdge(int columns, const MarginsMm& marginsMm, const PaperSizeModel& paper, int rows,
                                      int fallback) const {
  // An exception while sizing must not stop the caller, so it ends in the fallback just as a
  // non-positive edge does.
  try {
    const int edge = computeCellBakeSizing(columns, marginsMm, paper, rows).bakeSourceMaxEdge;
    return edge > 0 ? edge : fallback;
  } catch (...) {
    return fallback;
  }
}

CellBakeSizing NativeV2Adapter::computeCellBakeSizing(int columns, const MarginsMm& marginsMm,
                                                      const PaperSizeModel& paper, int rows,
                                                      const std::optional<MagnetSizeModel>& magnet,
                                                      bool isPredefined) {
  constexpr double k = kPointsPerMm;
  // A grid of 0 would divide by zero; the layout itself refuses it elsewhere.
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  auto margin = [&](const char* key) { return marginsMm.value(QString::fromLatin1(key), 0.0); };

  const double pageW = paper.width * k;
  const double pageH = paper.height * k;
  // Margins wider than the page still leave 1 point, which keeps the divisions below valid, and
  // negative margins cannot widen the area past the page. The inner max keeps the upper bound from
  // falling below the lower, which std::clamp requires.
  const double availW = std::clamp(pageW - margin("left") * k - margin("right") * k, 1.0, std::max(1.0, pageW));
  const double availH = std::clamp(pageH - margin("top") * k - margin("bottom") * k, 1.0, std::max(1.0, pageH));
  double cellW = availW / columns;
  double cellH = availH / rows;

  if (magnet && magnet->widthCm > 0 && magnet->heightCm > 0) {
    // A square magnet, built-in or custom, takes the shorter cell side. Other built-in sizes skip
    // both branches and fill the cell.
    if (std::abs(magnet->widthCm - magnet->heightCm) < 0.05) {
      cellW = cellH = std::min(cellW, cellH);
    } else if (!isPredefined) {
      // Fits the largest area of the magnet's proportions into the cell: a 5x10 magnet in a
      // 200x300 point cell has ar 0.5 against 0.667, so the width shrinks to 150.
      const double ar = magnet->widthCm / magnet->heightCm;
      if (cellW / cellH > ar) {
        cellW = ar * cellH;
      } else {
        cellH = cellW / ar;
      }
    }
  }

  // 2300 pixels at 600 dpi are 276 points, so a longer side of about 97 mm or more selects 600
  // dpi.
  const bool highRes = std::max(cellW, cellH) * 600 / 72 >= 2300;
  const int dpi = highRes ? 600 : 300;
  int W = static_cast<int>(std::ceil(cellW * dpi / 72));
  int H = static_cast<int>(std::ceil(cellH * dpi / 72));
  const int cap = highRes ? 4800 : 4096;
  if (std::max(W, H) > cap) {
    // One factor for both sides keeps the proportions: 5000 pixels against a cap of 4800 scales
    // both by 0.96.
    const double s = static_cast<double>(cap) / std::max(W, H);
    W = static_cast<int>(std::lround(W * s));
    H = static_cast<int>(std::lround(H * s));
  }
  // At 600 dpi the source edge follows the longer side after capping; the sides in points are
  // returned uncapped.
  return {W, H, highRes ? std::max(W, H) : 2560, cellW, cellH, highRes};
}
