/*
 * Chooses the page grid from fixed rules that pair a magnet with a kind of paper. The rules run
 * from top to bottom and the first match returns, so their order matters. Nothing is stored; the
 * caller learns from the result whether the grid differs from its own.
 */
#include "app/features/printing/domain/layout_rules.h"

#include "app/features/printing/domain/paper_utils.h"

GridRuleResult LayoutRules::compute(int currentCols, int currentRows, const MagnetSizeModel& magnet,
                                    const PaperSizeModel& paper) {
  const bool is4x6 = PaperUtils::is4x6Paper(paper);
  const bool is6x8 = PaperUtils::is6x8Paper(paper);
  const bool isA4 = PaperUtils::isA4Paper(paper);

  // Takes columns before rows, the reverse of GridRuleResult: result(1, 2, ...) means one column
  // of two rows.
  auto result = [&](int cols, int rows, const char* reason, bool landscape = false) {
    return GridRuleResult{rows, cols, QString::fromUtf8(reason), rows != currentRows || cols != currentCols, landscape};
  };
  auto keep = [&](const QString& reason) {
    return GridRuleResult{currentRows, currentCols, reason, false, false};
  };

  const QString& id = magnet.id;
  if (isA4) {
    // Judged by the sides and not the id, so a custom 5x5 gets this grid too. Other A4 pairs
    // without a rule here, such as 20x15, fall through to the rules below.
    if (magnet.isSquare()) return result(2, 3, "A4 square 2x3");
    if (id == QLatin1String("size_7_5x10")) return result(2, 4, "A4 & 7.5x10 2x4");
    if (id == QLatin1String("size_10x15")) return result(2, 2, "A4 & 10x15 2x2");
  }

  if (id == QLatin1String("size_7_5x10")) {
    if (is6x8) return result(2, 2, "7.5x10 & 6x8");
    if (is4x6) return result(1, 2, "7.5x10 & 4x6 portrait 2x1");
    return keep(QStringLiteral("7.5x10 & other"));
  }
  if (id == QLatin1String("size_10x15")) {
    if (is6x8) return result(1, 2, "10x15 & 6x8 portrait 2x1");
    if (is4x6) return result(1, 1, "10x15 & 4x6");
    return keep(QStringLiteral("10x15 & other"));
  }
  if (id == QLatin1String("size_20x15")) {
    // Landscape is asked for only when the paper stands upright; a 6x8 wider than high gets the
    // same 1x1 grid from the next line.
    if (is6x8 && paper.height >= paper.width) return result(1, 1, "20x15 & 6x8 landscape 1x1", true);
    return result(1, 1, "20x15 any paper");
  }
  if (id == QLatin1String("size_10x10")) {
    if (is6x8) return result(1, 2, "10x10 & 6x8 portrait 2x1");
    if (is4x6) return result(1, 1, "10x10 & 4x6 1x1");
    return result(1, 1, "10x10 & other 1x1");
  }
  return keep(QStringLiteral("unknown magnet id=") + id);
}
