// Page and cell sizes in pixels for one print: orientation from the magnet
// size and grid, margins, the raw cell and its correction to the magnet aspect.
#pragma once

#include <optional>
#include <stdexcept>

#include "app/features/magnet/magnet_size_model.h"
#include "app/features/printing/models/background_print_settings.h"
#include "app/features/printing/models/paper_size_model.h"

// A layout that cannot be printed: a grid or resolution below 1, a page too
// large to hold in memory, or margins that leave no cell.
class PageGeometryError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct PageGeometry {
  bool isLandscape = false;
  double paperShortMm = 0;
  double paperLongMm = 0;
  int pageWidthPx = 0;
  int pageHeightPx = 0;
  int marginLeftPx = 0;
  int marginRightPx = 0;
  int marginTopPx = 0;
  int marginBottomPx = 0;
  int cellWidthPx = 0;   // raw cell
  int cellHeightPx = 0;
  int effectiveCellWidthPx = 0;  // the size every cell is composed and laid out at
  int effectiveCellHeightPx = 0;
  double magnetAspectRatio = 0;  // the corrected cell aspect, or 0 when uncorrected

  bool operator==(const PageGeometry&) const = default;

  bool isCellPortrait() const { return effectiveCellWidthPx < effectiveCellHeightPx; }
  bool isCellLandscape() const { return effectiveCellHeightPx < effectiveCellWidthPx; }
};

class PrintPageGeometry {
 public:
  PrintPageGeometry() = delete;

  // The largest page accepted, as the page compositor holds it: sides up to
  // 65535 pixels and at most 2^28 pixels in all.
  static constexpr int kMaxPageSide = 65535;
  static constexpr long long kMaxPagePixels = 1LL << 28;

  // `magnet` absent (it could not be read): portrait, no aspect correction.
  // Throws PageGeometryError for a layout that cannot be printed.
  static PageGeometry compute(int columns, int rows, const MarginsMm& marginsMm, int dpi, const PaperSizeModel& paper,
                              const std::optional<MagnetSizeModel>& magnet);

  // Millimetres to whole pixels at `dpi`, halves away from zero.
  static int mmToPx(double mm, int dpi);

  // ceil(cells / (rows × columns)); 0 for no cells.
  static int pageCount(int cells, int rows, int columns);
};
