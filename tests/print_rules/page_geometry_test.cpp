/*
 * Checks the arithmetic of a printed page and the list of cells that fills it.
 * PrintPageGeometry::compute turns a grid, margins, a resolution and a paper into pixel sizes, and
 * CellEffects turns a photo's stored effects into an ordered list of named values.
 * PrintCellList::build joins the two: it takes a finished geometry, asks two callbacks for effects
 * and frame files, and gives one entry per copy. Pixel values are compared exactly, so a change in
 * the rounding order shows up here as a difference of one.
 */
#include <gtest/gtest.h>

#include "app/features/printing/domain/cell_effect_map.h"
#include "app/features/printing/domain/print_cell_list.h"
#include "app/features/printing/domain/print_page_geometry.h"

namespace {

PaperSizeModel paper(int w, int h) { return {"p", "p", w, h, false, std::nullopt}; }

MarginsMm margins(double all) {
  return {{"top", all}, {"right", all}, {"bottom", all}, {"left", all}};
}

const MagnetSizeModel k7x10{"size_7_5x10", "7.5x10", 7.5, 10, false};
const MagnetSizeModel k10x10{"size_10x10", "10x10", 10, 10, false};

}  // namespace

// Millimetres are rounded to pixels first, and the division into cells then drops the fraction.
// 210 mm is 4960.63 pixels, so 4961; two margins of 35 leave 4891, and half of that, 2445.5, gives
// a cell width of 2445.
TEST(PrintPageGeometry, PagesAndCells) {
  struct Case {
    PaperSizeModel paper;
    int cols, rows;
    std::optional<MagnetSizeModel> magnet;
    bool landscape;
    // effW and effH are the cell after its correction to the magnet's shape, and an aspect of 0
    // means that none was made. With 3 rows the 2445 x 2315 cell keeps its width, and its height
    // becomes 2445 / 1.3333 = 1833.75, so 1834.
    int pageW, pageH, margin, cellW, cellH, effW, effH;
    double aspect;
  } cases[] = {
      // A4 at 600 dpi, 2 x 2: 0.704 against 0.75 is within 0.05, no correction.
      {paper(210, 297), 2, 2, k7x10, false, 4961, 7016, 35, 2445, 3473, 2445, 3473, 0},
      {paper(297, 210), 2, 2, k7x10, false, 4961, 7016, 35, 2445, 3473, 2445, 3473, 0},  // paper given turned
      // 3 rows: a landscape cell for a portrait magnet, corrected to 1.3333.
      {paper(210, 297), 2, 3, k7x10, false, 4961, 7016, 35, 2445, 2315, 2445, 1834, 10.0 / 7.5},
      // A square magnet makes a square cell.
      {paper(210, 297), 2, 2, k10x10, false, 4961, 7016, 35, 2445, 3473, 2445, 2445, 1.0},
      // 102 x 152 mm, 1 x 2: 15 > 10.01, so landscape.
      {paper(102, 152), 2, 1, k7x10, true, 3591, 2409, 35, 1760, 2339, 1760, 2339, 0},
      // Without a magnet size: portrait, no correction.
      {paper(210, 297), 2, 3, std::nullopt, false, 4961, 7016, 35, 2445, 2315, 2445, 2315, 0},
  };
  for (const auto& c : cases) {
    const auto g = PrintPageGeometry::compute(c.cols, c.rows, margins(1.5), 600, c.paper, c.magnet);
    const std::string label = std::to_string(c.paper.width) + "x" + std::to_string(c.paper.height) + " " +
                              std::to_string(c.rows) + "x" + std::to_string(c.cols);
    EXPECT_EQ(g.isLandscape, c.landscape) << label;
    // The short side is the same whichever way the paper is given. The page's orientation comes
    // from the grid of magnets, so 297 x 210 and 210 x 297 give the same page.
    EXPECT_EQ(g.paperShortMm, std::min(c.paper.width, c.paper.height)) << label;
    EXPECT_EQ(g.pageWidthPx, c.pageW) << label;
    EXPECT_EQ(g.pageHeightPx, c.pageH) << label;
    EXPECT_EQ(g.marginLeftPx, c.margin) << label;
    EXPECT_EQ(g.marginBottomPx, c.margin) << label;
    EXPECT_EQ(g.cellWidthPx, c.cellW) << label;
    EXPECT_EQ(g.cellHeightPx, c.cellH) << label;
    EXPECT_EQ(g.effectiveCellWidthPx, c.effW) << label;
    EXPECT_EQ(g.effectiveCellHeightPx, c.effH) << label;
    EXPECT_NEAR(g.magnetAspectRatio, c.aspect, 1e-9) << label;
  }
}

TEST(PrintPageGeometry, RoundingAndMissingMargins) {
  EXPECT_EQ(PrintPageGeometry::mmToPx(210, 600), 4961);  // 4960.63
  EXPECT_EQ(PrintPageGeometry::mmToPx(1.27, 600), 30);   // exactly 30
  EXPECT_EQ(PrintPageGeometry::mmToPx(0.02117, 600), 1);  // 0.5001
  EXPECT_EQ(PrintPageGeometry::mmToPx(-1.5, 600), -35);  // halves away from zero on both sides
  // Only the left margin is given, and the other sides count as 0. At 300 dpi, 10 mm is 118.11 and
  // 100 mm is 1181.1 pixels, so the single cell is 1181 - 118 = 1063 wide.
  const auto g = PrintPageGeometry::compute(1, 1, {{"left", 10}}, 300, paper(100, 100), std::nullopt);
  EXPECT_EQ(g.marginLeftPx, 118);
  EXPECT_EQ(g.marginTopPx, 0);
  EXPECT_EQ(g.cellWidthPx, 1181 - 118);
}

// Each call breaks one condition of an otherwise valid A4 layout. Margins of 150 mm take 300 mm
// from a paper 210 mm wide and leave no room for cells, and a resolution of 100000 would make the
// page over 800000 pixels wide.
TEST(PrintPageGeometry, RefusesLayoutsThatCannotPrint) {
  const auto a4 = paper(210, 297);
  EXPECT_THROW(PrintPageGeometry::compute(0, 2, margins(1.5), 600, a4, k7x10), PageGeometryError);
  EXPECT_THROW(PrintPageGeometry::compute(2, 0, margins(1.5), 600, a4, k7x10), PageGeometryError);
  EXPECT_THROW(PrintPageGeometry::compute(2, 2, margins(1.5), 0, a4, k7x10), PageGeometryError);
  EXPECT_THROW(PrintPageGeometry::compute(2, 2, margins(1.5), 100000, a4, k7x10), PageGeometryError);
  EXPECT_THROW(PrintPageGeometry::compute(2, 2, margins(150), 600, a4, k7x10), PageGeometryError);
  EXPECT_THROW(PrintPageGeometry::compute(2, 2, margins(1.5), 600, paper(0, 297), k7x10), PageGeometryError);
}

// pageCount takes rows before columns, while compute takes columns first. A partly filled last
// page counts: 10 cells at 2 x 2 need 3 pages. No cells need no page.
TEST(PrintPageGeometry, PageCount) {
  struct Case {
    int cells, rows, cols, pages;
  } cases[] = {{10, 2, 2, 3}, {8, 2, 2, 2}, {1, 4, 2, 1}, {0, 2, 2, 0}, {9, 1, 1, 9}};
  for (const auto& c : cases) EXPECT_EQ(PrintPageGeometry::pageCount(c.cells, c.rows, c.cols), c.pages) << c.cells;
}

TEST(CellEffects, MapAndStrokeScale) {
  // The map is a list of pairs, searched in order. -999 stands for a missing key, so an effect
  // that is not sent can be told from one sent as 0.
  auto valueOf = [](const CellEffectMap& m, const char* key) {
    for (const auto& [k, v] : m)
      if (k == key) return v;
    return -999.0;
  };
  auto model = [](std::initializer_list<std::pair<EffectType, double>> values) {
    return ImageEffectsModel(ImageEffectsModel::Entries(values));
  };
  // Only contrast is stored, yet 14 entries come out, the others at neutral values. The order
  // matters as well: brightness is first and strokeScale, passed in as the second argument, is
  // last.
  const auto neutral = CellEffects::build(model({{EffectType::contrast, 0.2}}), 10.959);
  ASSERT_EQ(neutral.size(), 14u);
  EXPECT_EQ(neutral.front().first, "brightness");
  EXPECT_EQ(neutral.back().first, "strokeScale");
  EXPECT_EQ(valueOf(neutral, "exposure"), 0.5);  // no exposure stored
  EXPECT_EQ(valueOf(neutral, "brightness"), 0.5);
  EXPECT_EQ(valueOf(neutral, "contrast"), 0.2);
  EXPECT_EQ(valueOf(neutral, "strokeExternal"), 1.0);
  EXPECT_EQ(valueOf(neutral, "strokeColor"), 4294967295.0);
  EXPECT_EQ(valueOf(neutral, "hue"), -999.0);  // never sent
  EXPECT_EQ(valueOf(neutral, "vignette"), -999.0);

  // The stored range of -100 to 100 is sent as (v + 100) / 200, so 50 gives 0.75. A stored 250
  // would give 1.75 and is cut to 1.
  struct Exposure {
    double stored, sent;
  } exposures[] = {{-100, 0.0}, {50, 0.75}, {0, 0.5}, {250, 1.0}};
  for (const auto& e : exposures)
    EXPECT_EQ(valueOf(CellEffects::build(model({{EffectType::exposure, e.stored}}), 1), "exposure"), e.sent) << e.stored;
  // A stored strokeExternal of 0 is still sent as 1, while the stored colour goes through
  // unchanged. A double holds 32-bit whole numbers exactly, so the colour can be compared for
  // equality.
  const auto stroked = CellEffects::build(model({{EffectType::strokeExternal, 0.0}, {EffectType::strokeColor, 4278190080.0}}), 1);
  EXPECT_EQ(valueOf(stroked, "strokeExternal"), 1.0);
  EXPECT_EQ(valueOf(stroked, "strokeColor"), 4278190080.0);

  // Without a viewport the results match the mean of the two sides over 270: 2959 / 270 = 10.959,
  // and 20 / 270 = 0.074, raised to 0.1. With a viewport the cell is measured against it, 2445 /
  // 270 = 9.056, and no limit applies. A viewport with a zero side is treated as none.
  EXPECT_NEAR(CellEffects::strokeScale(20, 20, false, std::nullopt), 0.1, 1e-12);  // clamped up from 0.074
  EXPECT_NEAR(CellEffects::strokeScale(2445, 3473, false, std::nullopt), 10.959, 1e-3);
  EXPECT_NEAR(CellEffects::strokeScale(2445, 3473, false, QSizeF(270, 360)), 2445.0 / 270, 1e-9);
  EXPECT_NEAR(CellEffects::strokeScale(3473, 2445, true, QSizeF(270, 360)), 2445.0 / 270, 1e-9);  // turned cell
  EXPECT_NEAR(CellEffects::strokeScale(100000, 100000, false, QSizeF(10, 10)), 10000, 1e-9);     // not clamped
  EXPECT_NEAR(CellEffects::strokeScale(2445, 3473, false, QSizeF(0, 360)), 10.959, 1e-3);
}

namespace {

ImageItem photo(const char* id, QSizeF dims, int copies) {
  ImageItem item;
  item.id = QString::fromLatin1(id);
  item.path = QStringLiteral("/photos/") + item.id + QStringLiteral(".jpg");
  item.dimensions = dims;
  item.orientation = orientationForSize(dims);
  item.duplicateCount = copies;
  return item;
}

}  // namespace

TEST(PrintCellList, OneCellPerCopyWithItsDecisions) {
  const auto g = PrintPageGeometry::compute(2, 2, margins(1.5), 600, paper(210, 297), k7x10);  // portrait cells
  ImageItem framed = photo("a", {4000, 3000}, 3);
  framed.frameType = FrameType::Polaroid;
  ImageItem skipped = photo("b", {3000, 4000}, 0);
  ImageItem styled = photo("c", {3000, 4000}, 1);
  ImageItem panned = photo("d", {3000, 3000}, 1);
  panned.imageOffset = {0, -0.5};
  ImageItem barelyTurned = photo("e", {3000, 4000}, 1);
  barelyTurned.imageRotation = 0.005;
  barelyTurned.editorViewportSize = QSizeF(270, 360);
  ImageItem straightened = photo("f", {3000, 4000}, 1);
  straightened.imageRotation = 0.02;
  straightened.frameType = FrameType::Strips;  // no file set for strips

  // "a" has no effects at all, while "c" has both a preset and an exposure, so an empty effect
  // list can be checked for either reason.
  auto effectsOf = [](const ImageItem& p) {
    CellPhotoEffects e;
    if (p.id == "c") e.hasStylePreset = true;
    if (p.id != "a") e.effects = ImageEffectsModel().setEffect(EffectType::exposure, 50.0);
    return e;
  };
  auto frameFileOf = [](FrameType t) { return t == FrameType::Polaroid ? QString("/frames/polaroid.png") : QString(); };
  // The copies add up to 3 + 0 + 1 + 1 + 1 + 1 = 7 cells in photo order. "b" gives none, and each
  // cell's own duplicateCount is set to 1, since the cell already stands for a single print.
  const auto cells =
      PrintCellList::build({framed, skipped, styled, panned, barelyTurned, straightened}, g, effectsOf, frameFileOf);

  ASSERT_EQ(cells.size(), 7);
  const char* ids[] = {"a", "a", "a", "c", "d", "e", "f"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(cells[i].item.id, ids[i]) << i;
    EXPECT_EQ(cells[i].item.duplicateCount, 1) << i;
  }
  EXPECT_EQ(cells[0].item.path, framed.path);
  EXPECT_TRUE(cells[0].turned);  // a landscape photo in a portrait cell
  EXPECT_EQ(cells[0].frameFile, "/frames/polaroid.png");
  EXPECT_FALSE(cells[0].preRendered);
  EXPECT_TRUE(cells[0].effects.empty());  // no effects

  // The exposure that effectsOf returned for "c" is dropped here: a cell rendered beforehand sends
  // no effects. "a" is empty only because nothing was stored for it.
  EXPECT_TRUE(cells[3].preRendered);  // style preset
  EXPECT_TRUE(cells[3].effects.empty());
  EXPECT_TRUE(cells[4].preRendered);  // any pan
  EXPECT_FALSE(cells[4].turned);      // a square photo is portrait, as its cell is
  EXPECT_FALSE(cells[5].preRendered);  // 0.005° is no transform
  ASSERT_EQ(cells[5].effects.size(), 14u);
  EXPECT_EQ(cells[5].effects[3], (std::pair<QString, double>("exposure", 0.75)));
  // Without the viewport this would be the fallback of 10.959 instead of 9.056.
  EXPECT_NEAR(cells[5].effects.back().second, 2445.0 / 270, 1e-9);  // stroke scale from the viewport
  EXPECT_TRUE(cells[6].preRendered);
  EXPECT_EQ(cells[6].frameFile, "");

  // The request has one entry per cell, empty ones included, so an entry's position still tells
  // its cell. The first five cells, "a" three times, "c" and "d", have no effects, and then there
  // is no request value at all.
  const auto request = PrintCellList::requestEffects(cells);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->size(), 7u);
  EXPECT_FALSE(PrintCellList::requestEffects(cells.mid(0, 5)));  // all empty: no key at all
  EXPECT_TRUE(PrintCellList::build({}, g, effectsOf, frameFileOf).isEmpty());
}

TEST(PrintCellList, QuarterTurnFollowsThePhotoAsTheScreenShowsIt) {
  // A4: 2 x 2 gives portrait cells, 4 rows of 2 landscape ones, a square
  // magnet square ones. A square photo is portrait, as on screen.
  const auto portrait = PrintPageGeometry::compute(2, 2, margins(1.5), 600, paper(210, 297), k7x10);
  const auto landscape = PrintPageGeometry::compute(2, 4, margins(1.5), 600, paper(210, 297), k7x10);
  const auto square = PrintPageGeometry::compute(2, 2, margins(1.5), 600, paper(210, 297), k10x10);
  // These are assertions because the table below means nothing if a geometry does not have the
  // shape its name says.
  ASSERT_TRUE(portrait.isCellPortrait());
  ASSERT_TRUE(landscape.isCellLandscape());
  ASSERT_FALSE(square.isCellPortrait() || square.isCellLandscape());
  struct Case {
    // A reference to one of the three geometries above, which outlive the table.
    const PageGeometry& cells;
    QSizeF photo;
    bool turned;
  } cases[] = {
      {portrait, {4000, 3000}, true},   {portrait, {3000, 4000}, false},  {portrait, {512, 512}, false},
      {landscape, {4000, 3000}, false}, {landscape, {3000, 4000}, true},  {landscape, {512, 512}, true},
      {landscape, {513, 512}, false},   {square, {4000, 3000}, false},    {square, {512, 512}, false},
  };
  for (const Case& c : cases) {
    // A photo is turned when its orientation differs from the cell's. 512 x 512 counts as portrait
    // and is turned in a landscape cell, while 513 x 512 is landscape and stays as it is. A square
    // cell has no orientation, so nothing is turned in it.
    EXPECT_EQ(PrintCellList::isTurned(c.cells, c.photo), c.turned)
        << c.photo.width() << "x" << c.photo.height() << " in " << c.cells.effectiveCellWidthPx << "x"
        << c.cells.effectiveCellHeightPx;
  }
}
