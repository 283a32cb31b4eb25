// Sizes one magnet cell for baking: in points, at 300 or 600 dpi, and the
// longest edge to which photo sources are pre-baked for printing.
#pragma once

#include <optional>

#include "app/features/magnet/magnet_size_model.h"
#include "app/features/printing/models/background_print_settings.h"
#include "app/features/printing/models/paper_size_model.h"

struct CellBakeSizing {
  int bakeCellWpx = 0;
  int bakeCellHpx = 0;
  int bakeSourceMaxEdge = 0;
  double cellWpt = 0;
  double cellHpt = 0;
  bool highRes = false;  // 600 dpi; 300 otherwise

  bool operator==(const CellBakeSizing&) const = default;
};

class NativeV2Adapter {
 public:
  // Millimetres to points: 72 / 25.4 written to nine decimals.
  static constexpr double kPointsPerMm = 2.834645669;

  // Reads the current magnet size from the registry's MagnetSizeManager; no
  // correction when there is none. Columns and rows below 1 count as 1.
  CellBakeSizing computeCellBakeSizing(int columns, const MarginsMm& marginsMm, const PaperSizeModel& paper,
                                       int rows) const;

  // The longest edge of a photo's print copy for `settings` (its paper, margins
  // and grid); `fallback` when they give none or cannot be sized.
  int printCopyMaxEdge(const BackgroundPrintSettings& settings, int fallback) const;
  int printCopyMaxEdge(int columns, const MarginsMm& marginsMm, const PaperSizeModel& paper, int rows,
                       int fallback) const;

  // The same with the magnet size given: `isPredefined` tells a built-in size.
  static CellBakeSizing computeCellBakeSizing(int columns, const MarginsMm& marginsMm, const PaperSizeModel& paper,
                                              int rows, const std::optional<MagnetSizeModel>& magnet,
                                              bool isPredefined);
};
