/*
 * Checks how a magnet size and a paper are turned into a print grid. The first test runs a table
 * of cases through LayoutRules::compute with the same 3 x 5 input grid and compares the counts,
 * the landscape flag, the reason text and the changed flag. The reason names the rule that fired,
 * so two rules giving the same grid are still told apart. The second test varies the input grid to
 * pin the changed flag alone.
 */
#include <gtest/gtest.h>

#include "app/features/printing/domain/layout_rules.h"

namespace {

PaperSizeModel paper(const char* id, const char* name, int w, int h) {
  return {QString::fromUtf8(id), QString::fromUtf8(name), w, h, false, std::nullopt};
}

MagnetSizeModel magnet(int index) { return PredefinedMagnetSizes::all()[index]; }

}  // namespace

TEST(LayoutRules, PaperTimesMagnetGivesTheGrid) {
  const auto a4 = paper("A4", "A4", 210, 297);
  const auto cupsA4 = paper("iso_a4_210x297mm", "A4", 210, 297);
  const auto sixByEight = paper("6x8", "6x8 inch", 152, 203);
  const auto sixByEightWide = paper("6x8", "6x8 inch", 203, 152);
  const auto fourBySix = paper("na_index-4x6_4x6in", "4 x 6\"", 102, 152);
  const auto tenByFifteen = paper("10x15", "10x15 cm", 100, 150);  // a 4x6 by size
  const auto letter = paper("Letter", "Letter", 216, 279);
  const auto both = paper("x", "4x6 or 6x8", 300, 300);
  const MagnetSizeModel square{"custom_sq", "sq", 9.95, 10, true};
  const MagnetSizeModel unknown{"custom_5x7", "5x7", 5, 7, true};

  // The reason texts do not agree on which count comes first: "A4 & 7.5x10 2x4" is 2 columns by 4
  // rows, but "10x15 & 6x8 portrait 2x1" is 1 column by 2 rows. Read the counts from cols and
  // rows, not from the text.
  struct Case {
    MagnetSizeModel magnet;
    PaperSizeModel paper;
    int cols, rows;
    bool landscape;
    const char* reason;
  } cases[] = {
      {magnet(3), a4, 2, 3, false, "A4 square 2x3"},  // the square rule, not the 10x10 rules
      {square, cupsA4, 2, 3, false, "A4 square 2x3"},
      {magnet(0), a4, 2, 4, false, "A4 & 7.5x10 2x4"},
      {magnet(0), cupsA4, 2, 4, false, "A4 & 7.5x10 2x4"},
      {magnet(1), a4, 2, 2, false, "A4 & 10x15 2x2"},
      {magnet(2), a4, 1, 1, false, "20x15 any paper"},  // A4 falls through
      {magnet(0), sixByEight, 2, 2, false, "7.5x10 & 6x8"},
      {magnet(0), fourBySix, 1, 2, false, "7.5x10 & 4x6 portrait 2x1"},
      {magnet(0), letter, 3, 5, false, "7.5x10 & other"},
      {magnet(1), sixByEight, 1, 2, false, "10x15 & 6x8 portrait 2x1"},
      {magnet(1), tenByFifteen, 1, 1, false, "10x15 & 4x6"},
      {magnet(1), letter, 3, 5, false, "10x15 & other"},
      {magnet(2), sixByEight, 1, 1, true, "20x15 & 6x8 landscape 1x1"},
      {magnet(2), sixByEightWide, 1, 1, false, "20x15 any paper"},
      {magnet(3), sixByEight, 1, 2, false, "10x10 & 6x8 portrait 2x1"},
      {magnet(3), both, 1, 2, false, "10x10 & 6x8 portrait 2x1"},  // 6x8 is tried before 4x6
      {magnet(3), fourBySix, 1, 1, false, "10x10 & 4x6 1x1"},
      {magnet(3), letter, 1, 1, false, "10x10 & other 1x1"},
      {unknown, a4, 3, 5, false, "unknown magnet id=custom_5x7"},
  };
  for (const auto& c : cases) {
    // No fixed grid in the table is 3 x 5, so a 3 x 5 result shows that the caller's own grid was
    // kept, as for magnet(0) on Letter or for the unknown size.
    const auto r = LayoutRules::compute(3, 5, c.magnet, c.paper);
    const std::string label = c.magnet.id.toStdString() + " on " + c.paper.id.toStdString();
    EXPECT_EQ(r.cols, c.cols) << label;
    EXPECT_EQ(r.rows, c.rows) << label;
    EXPECT_EQ(r.useLandscape, c.landscape) << label;
    EXPECT_EQ(r.reason, c.reason) << label;
    EXPECT_EQ(r.changed, c.cols != 3 || c.rows != 5) << label;
  }
}

TEST(LayoutRules, ChangedOnlyWhenTheGridDiffers) {
  const auto a4 = paper("A4", "A4", 210, 297);
  EXPECT_FALSE(LayoutRules::compute(2, 4, magnet(0), a4).changed);
  // Swapped counts are a change too: 4 columns by 2 rows becomes 2 by 4, though both hold eight
  // cells.
  EXPECT_TRUE(LayoutRules::compute(4, 2, magnet(0), a4).changed);
  EXPECT_FALSE(LayoutRules::compute(2, 2, magnet(0), paper("Letter", "Letter", 216, 279)).changed);
}
