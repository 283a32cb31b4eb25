// The page grid (rows, columns, landscape) that suits a built-in magnet size
// on an A4, 6x8 inch or 4x6 inch paper.
#pragma once

#include <QString>

#include "app/features/magnet/magnet_size_model.h"
#include "app/features/printing/models/paper_size_model.h"

struct GridRuleResult {
  int rows = 0;
  int cols = 0;
  QString reason;  // names the rule that decided, for the log
  bool changed = false;  // rows or cols differ from the grid passed in
  bool useLandscape = false;

  bool operator==(const GridRuleResult&) const = default;
};

class LayoutRules {
 public:
  LayoutRules() = delete;
  // Any pair the rules do not cover keeps the current grid.
  static GridRuleResult compute(int currentCols, int currentRows, const MagnetSizeModel& magnet,
                                const PaperSizeModel& paper);
};
