/*
 * Checks the calculations that stand between a print request and a CUPS job, without a print
 * server or a dialog: the gamma table, the placing of a picture, the search for a paper and the
 * choice of the sheet. Papers are built by hand, with sizes in hundredths of a millimetre, and
 * passed straight to the host functions. The expected numbers are exact, so a changed rounding,
 * clamp or tie rule shows up here first. The paper searches answer a pointer into the list they
 * were given, or null when nothing fits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/print_gamma.h"
#include "host/default_printer.h"
#include "host/page_printing.h"
#include "host/print_arguments.h"
#include "host/platform/pdf_print_job.h"
#include "host/platform/print_system.h"

using host::platform::Paper;

namespace {

// Takes whole millimetres and stores hundredths, so 210 becomes 21000. The id and the key start
// out equal; a test that needs a borderless variant changes the key afterwards.
Paper paper(const std::string& id, const std::string& name, int widthMm, int lengthMm) {
  Paper p;
  p.id = p.key = id;
  p.name = name;
  p.width = widthMm * 100;
  p.length = lengthMm * 100;
  return p;
}

}  // namespace

// The table holds 255 x (i/255)^(1/gamma), rounded: for gamma 2 the entry 128 gives 255 x 0.7085 =
// 180.7, so 181. The factor is held between 0.01 and 10, which keeps 0 and negative factors from
// dividing by zero or turning the curve over.
TEST(PrintGamma, FollowsThePowerRuleWithItsClamps) {
  EXPECT_FALSE(base::printGammaApplies(1.0));
  // Factors this close to 1 count as 1, so pages are not reworked for a rounding difference. NaN
  // also means no gamma, while 0.0 applies because it is clamped, not refused.
  EXPECT_FALSE(base::printGammaApplies(1.0005));
  EXPECT_FALSE(base::printGammaApplies(0.9995));
  EXPECT_FALSE(base::printGammaApplies(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_TRUE(base::printGammaApplies(2.0));
  EXPECT_TRUE(base::printGammaApplies(0.0));

  const auto two = base::printGammaTable(2.0);
  EXPECT_EQ(two[0], 0);
  EXPECT_EQ(two[128], 181);
  EXPECT_EQ(two[255], 255);
  const auto tiny = base::printGammaTable(0.0);  // acts as 0.01
  // At 0.01 the exponent is 100, which sends nearly everything to black: (239/255)^100 x 255 is
  // about 0.4 and rounds to 0, while 254 still gives 172.
  EXPECT_EQ(tiny[239], 0);
  EXPECT_EQ(tiny[254], 172);
  EXPECT_EQ(tiny, base::printGammaTable(-3.0));
  const auto huge = base::printGammaTable(50.0);  // acts as 10
  EXPECT_EQ(huge[1], 147);
  EXPECT_EQ(huge, base::printGammaTable(10.0));
  const auto oneAndHalf = base::printGammaTable(1.5);
  for (int i = 1; i < 255; ++i) EXPECT_GE(oneAndHalf[i], i) << i;  // above 1 only lightens
}

// The smaller of the two scale factors wins, and the space left over is halved. For 1800 x 1200 on
// 4800 x 3300 they are 2.67 and 2.75, so the picture becomes 4800 x 3200 with 50 above and below.
// A picture without width gives an empty rectangle instead of a division by zero.
TEST(PageFit, ScalesToThePrintableAreaAndCentres) {
  struct Case {
    QSize picture, printable;
    QRect placed;
  } cases[] = {
      {{1800, 1200}, {4800, 3300}, {0, 50, 4800, 3200}},
      {{100, 100}, {400, 200}, {100, 0, 200, 200}},      // enlarged as well
      {{9000, 3000}, {300, 300}, {0, 100, 300, 100}},    // reduced
      {{0, 10}, {300, 300}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(host::platform::fitToPrintable(c.picture, c.printable), c.placed);

  EXPECT_TRUE(host::platform::needsQuarterTurn({300, 200}, {200, 300}));
  EXPECT_TRUE(host::platform::needsQuarterTurn({200, 300}, {300, 200}));
  EXPECT_FALSE(host::platform::needsQuarterTurn({200, 200}, {200, 300}));  // a square picture is upright
  // A square counts as upright, so it is turned on a landscape area although the turn gains it no
  // room.
  EXPECT_TRUE(host::platform::needsQuarterTurn({200, 200}, {300, 200}));
  EXPECT_FALSE(host::platform::needsQuarterTurn({300, 200}, {300, 200}));
}

TEST(PaperSearch, ByNameNeverGuessesAmongSeveral) {
  const std::vector<Paper> papers = {
      paper("oe_a4-borderless_210x297mm", "A4 Borderless", 210, 297),
      paper("iso_a4_210x297mm", "A4", 210, 297),
      paper("oe_a4-small_210x297mm", "A4 Small", 210, 297),
      paper("na_index-4x6_4x6in", "4x6 in (10x15 cm)", 102, 152),
      paper("na_letter_8.5x11in", "US Letter", 216, 279),
  };
  struct Case {
    const char* request;
    int expected;  // index, -1 for none
  } cases[] = {
      {"A4", 1},                  // the exact name, not the first that contains it
      {"a4", 1},                  // letter case aside, still the exact one
      {"iso_a4_210x297mm", 1},    // the keyword
      {"4x6", 3},                 // by the size the name states
      {"10x15 cm", 3},
      {"4x6 in (10x15 cm)", 3},
      {"Letter", 4},              // a standard paper name
      {"letter", 4},              // the one paper whose name holds it
      {"Small", 2},
      {"", -1},
      {"A", -1},                  // several papers hold it: no guess
      {"Borderless A4", -1},
      {"A5", -1},                 // a size the printer has nothing near
  };
  for (const auto& c : cases) {
    const Paper* found = host::findPaperByName(papers, c.request);
    // The subtraction works because the search answers the address of an element of this very
    // list; a pointer to a copy would make the index meaningless.
    const int index = found ? static_cast<int>(found - papers.data()) : -1;
    EXPECT_EQ(index, c.expected) << '"' << c.request << '"';
  }
}

// The distance is the sum of the differences of both sides, taken for the size as given and
// turned, and the smallest one up to 10 wins. For 101 x 150, "d" is 1 away and "b" is 3 away, so
// "d" is found. "b" and "c" have the same size, and the earlier one is answered.
TEST(PaperSearch, BySizeWithinTenMillimetresEitherWayRound) {
  const std::vector<Paper> papers = {
      paper("a", "A4", 210, 297),
      paper("b", "4x6", 102, 152),
      paper("c", "4x6 again", 102, 152),
      paper("d", "10x15", 100, 150),
  };
  struct Case {
    int width, height;
    const char* expected;
  } cases[] = {
      {102, 152, "b"}, {152, 102, "b"}, {101, 150, "d"}, {100, 150, "d"},
      {205, 292, "a"},  // ten in sum
      {204, 292, ""},   // eleven
      {100, 100, ""},
  };
  for (const auto& c : cases) {
    const Paper* found = host::findPaperBySize(papers, c.width, c.height);
    EXPECT_EQ(found ? found->id : "", c.expected) << c.width << "x" << c.height;
  }
}

// Inches are converted at 25.4 mm, so 8.5 x 11 becomes 21590 x 27940. Where a name states two
// sizes the first counts: "4x6 in (10x15 cm)" gives 10160 x 15240, not 10000 x 15000.
TEST(PaperSearch, SizesStatedInNames) {
  struct Case {
    const char* name;
    int width, length;  // hundredths of a millimetre; 0 for none
  } cases[] = {
      {"iso_a4_210x297mm", 21000, 29700},
      {"A4", 21000, 29700},
      {"Letter", 21590, 27940},
      {"4x6 in (10x15 cm)", 10160, 15240},
      {"10x15 cm", 10000, 15000},
      {"210 x 297 mm", 21000, 29700},
      {"8.5 x 11\"", 21590, 27940},
      {"4 x 6″ (Borderless)", 10160, 15240},
      {"custom_100x120mm_100x120mm", 10000, 12000},
      {"US Letter", 0, 0},
      {"hello", 0, 0},
      {"0x0 mm", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    const auto size = host::platform::mediaSizeFromName(c.name);
    EXPECT_EQ(size ? size->width : 0, c.width) << c.name;
    EXPECT_EQ(size ? size->length : 0, c.length) << c.name;
  }
  EXPECT_EQ(host::platform::standardMediaKeyword("na_index-4x6_4x6in_borderless"), "na_index-4x6_4x6in");
  EXPECT_EQ(host::platform::standardMediaKeyword("iso_a4_210x297mm"), "iso_a4_210x297mm");
}

TEST(PaperSearch, MillimetresFromChannelValues) {
  EXPECT_EQ(host::readMillimetres(nullptr), 0);
  // The C++ type matters as much as the number: a 32-bit integer and a double are read, a 64-bit
  // integer or a text gives 0. Doubles are cut towards zero, and 1e20 and NaN must be caught
  // before the conversion, since converting them to int is undefined behaviour.
  const engine::Value values[] = {int32_t(152), 210.9, -3.7, int64_t(152), "152", engine::Value(), 1e20,
                                  std::numeric_limits<double>::quiet_NaN()};
  const int expected[] = {152, 210, -3, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < std::size(values); ++i) EXPECT_EQ(host::readMillimetres(&values[i]), expected[i]) << i;
}

// The user's "media" option comes first, then the printer's default paper, then the first paper of
// the list.
TEST(PrintSheet, ComesFromTheUsersPaperAndOrientation) {
  host::platform::PrinterDetails printer;
  Paper a4 = paper("iso_a4_210x297mm", "A4", 210, 297);
  // 0.1 mm less than the 210 in the keyword, so the 209.9 expected below can only come from the
  // listed paper and not from a size read out of its name.
  a4.width = 20990;
  a4.left = a4.bottom = 500;
  Paper index = paper("na_index-4x6_4x6in", "4 x 6", 102, 152);
  // The key now differs from the id; the sheet is looked up by the key and answers it as its
  // media.
  index.key = "na_index-4x6_4x6in_borderless";
  printer.papers = {index, a4};
  printer.defaultMedia = "iso_a4_210x297mm";

  auto sheet = host::sheetFor(printer);  // the printer's default paper
  EXPECT_EQ(sheet.media, "iso_a4_210x297mm");
  EXPECT_DOUBLE_EQ(sheet.geometry.widthMm, 209.9);
  EXPECT_DOUBLE_EQ(sheet.geometry.leftMm, 5.0);
  EXPECT_FALSE(sheet.geometry.landscape);

  printer.options = {{"media", "na_index-4x6_4x6in_borderless"}, {"orientation-requested", "4"}};
  sheet = host::sheetFor(printer);
  EXPECT_EQ(sheet.media, "na_index-4x6_4x6in_borderless");
  EXPECT_TRUE(sheet.geometry.landscape);

  // This replaces the whole option map, so the orientation set before is gone and landscape comes
  // from the "landscape" option alone. The size of the unlisted paper is read from its name.
  printer.options = {{"media", "custom_100x120mm_100x120mm"}, {"landscape", "true"}};
  sheet = host::sheetFor(printer);  // a size the list does not hold
  EXPECT_EQ(sheet.media, "custom_100x120mm_100x120mm");
  EXPECT_DOUBLE_EQ(sheet.geometry.lengthMm, 120.0);
  EXPECT_TRUE(sheet.geometry.landscape);

  // This name states no size and there is no default left, which leaves the first paper.
  printer.options = {{"media", "no-such-paper"}};
  printer.defaultMedia.clear();
  EXPECT_EQ(host::sheetFor(printer).media, "na_index-4x6_4x6in_borderless");  // the first paper
}
