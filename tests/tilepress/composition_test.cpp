// Page composition, checked on the pages the real tilepress writes.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>

#include "tests/support/tagged_pictures.h"
#include "tests/tilepress/picture_fixtures.h"
#include "tests/tilepress/tilepress_runner.h"
#include "tilepress/compose_run.h"
#include "tilepress/page_composer.h"

using fixtures::Colour;
using fixtures::Decoded;
using tilepress::GridConfig;

namespace {

constexpr Colour kRed{230, 20, 20}, kBlue{20, 20, 230}, kGreen{20, 200, 20}, kWhite{255, 255, 255};

::testing::AssertionResult near(Colour got, Colour want, int tolerance = 8) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got (" << +got.r << "," << +got.g << "," << +got.b << ") want ("
                                       << +want.r << "," << +want.g << "," << +want.b << ")";
}

class Composition : public ::testing::Test {
 protected:
  std::filesystem::path dir() const { return tmp_.path().toStdString(); }
  std::string file(const std::string& name) const { return (dir() / name).string(); }

  // Pages of pageWidth × pageHeight without margins, written at quality 100.
  GridConfig layout(int pageWidth, int pageHeight, int rows, int cols, int pages = 1) const {
    GridConfig c;
    c.pageWidth = pageWidth;
    c.pageHeight = pageHeight;
    c.rows = rows;
    c.cols = cols;
    c.marginLeft = c.marginRight = c.marginTop = c.marginBottom = 0;
    c.jpegQuality = 100;
    for (int p = 0; p < pages; ++p) c.outputs.push_back(file("page_" + std::to_string(p + 1) + ".jpg"));
    return c;
  }

  fixtures::TilepressRun run(const GridConfig& c) {
    auto r = fixtures::runTilepressOn(dir(), c);
    EXPECT_TRUE(r.finished && !r.crashed) << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "OK\n");
    return r;
  }

  Decoded page(int n = 1) const {
    Decoded d = fixtures::decodeFile(file("page_" + std::to_string(n) + ".jpg"));
    EXPECT_GT(d.width, 0) << "page " << n << " missing";
    return d;
  }

 private:
  QTemporaryDir tmp_;
};

// The first row, going down column x from `top`, whose red falls below half.
int firstRowNotRed(const Decoded& d, int x, int top, int bottom) {
  for (int y = top; y < bottom; ++y) {
    if (d.at(x, y).r < 128) return y;
  }
  return -1;
}

}  // namespace

TEST(PageGeometry, CellsContentAreaAndRefusals) {
  GridConfig c;  // 1854 × 2445, margins 18, 18, 16, 16, 2 × 2
  auto g = tilepress::computeGeometry(c, nullptr);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->cellWidth, 909);
  EXPECT_EQ(g->cellHeight, 1206);
  EXPECT_TRUE(g->cellPortrait);

  c = GridConfig{};
  c.pageWidth = 1200;
  c.pageHeight = 800;
  c.marginLeft = c.marginRight = c.marginTop = c.marginBottom = 0;
  c.rows = 1;
  struct Aspect {
    double ratio;
    int width, height;
    bool portrait, landscape;
  };
  for (const Aspect& a : {Aspect{0.5, 400, 800, true, false}, Aspect{1.0, 600, 600, false, false},
                          Aspect{0, 600, 800, true, false}, Aspect{2.0, 600, 300, false, true}}) {
    SCOPED_TRACE(a.ratio);
    c.magnetAspectRatio = a.ratio;
    g = tilepress::computeGeometry(c, nullptr);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->contentWidth, a.width);
    EXPECT_EQ(g->contentHeight, a.height);
    EXPECT_EQ(g->cellPortrait, a.portrait);
    EXPECT_EQ(g->cellLandscape, a.landscape);
  }

  const std::vector<std::pair<std::function<void(GridConfig&)>, std::string>> refused = {
      {[](GridConfig& c) { c.rows = 0; }, "rows"},
      {[](GridConfig& c) { c.cols = -3; }, "cols"},
      {[](GridConfig& c) { c.cols = 2000; }, "at least 1x1"},
      {[](GridConfig& c) { c.marginTop = 2440; }, "at least 1x1"},
      {[](GridConfig& c) { c.pageWidth = 0; }, "page size"},
      {[](GridConfig& c) { c.pageWidth = 100000; }, "page size"},
      {[](GridConfig& c) { c.pageWidth = c.pageHeight = 60000; }, "page size"},
      {[](GridConfig& c) { c.marginLeft = c.marginRight = -2000000000; }, "larger than a page"},
      {[](GridConfig& c) { c.magnetAspectRatio = 1e-9; }, "magnetAspectRatio"},
  };
  for (const auto& [change, reason] : refused) {
    GridConfig bad;
    change(bad);
    std::string error;
    EXPECT_FALSE(tilepress::computeGeometry(bad, &error));
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

TEST(PageGeometry, WorkerCountIsOneToSixteen) {
  EXPECT_EQ(tilepress::workerCountFor(0), 1);  // a system that reports no threads
  EXPECT_EQ(tilepress::workerCountFor(-1), 1);
  EXPECT_EQ(tilepress::workerCountFor(8), 8);
  EXPECT_EQ(tilepress::workerCountFor(64), 16);
  EXPECT_GE(tilepress::workerCount(), 1);
}

TEST(PageGeometry, CutLineColourNames) {
  const std::vector<std::pair<std::string, tilepress::Rgb>> names = {
      {"black", {0, 0, 0}},         {"white", {255, 255, 255}},     {"gray", {145, 145, 145}},
      {"grey", {145, 145, 145}},    {"lightGray", {191, 191, 191}}, {"lightGrey", {191, 191, 191}},
      {"darkGray", {98, 98, 98}},   {"Gray", {98, 98, 98}},         {"gray ", {98, 98, 98}},
      {"", {98, 98, 98}},
  };
  for (const auto& [name, rgb] : names) EXPECT_EQ(tilepress::colourForName(name), rgb) << "'" << name << "'";
}

TEST_F(Composition, LandscapePhotoIsTurnedCoverScaledAndCentreCropped) {
  // Cells of 909 × 1206; a landscape photo, left half red and right half blue.
  // Turned clockwise the red half is on top; scaled by 3.03 to 909 × 1212 and
  // cut from row 3, so the split at row 606 of the scaled photo is at row 603.
  tilepress::PageImage photo = fixtures::solid(400, 300, kRed);
  fixtures::fillRect(photo, 200, 0, 200, 300, kBlue);
  fixtures::writeJpeg(file("landscape.jpg"), photo);
  GridConfig c;
  c.jpegQuality = 100;
  c.images = {file("landscape.jpg")};
  c.outputs = {file("page_1.jpg")};
  const auto r = run(c);
  EXPECT_EQ(r.linesWith("Tilepress: Image 0 400x300 landscape shouldRotate=1 cellPortrait=1 cellLandscape=0"), 1)
      << r.err;
  EXPECT_EQ(r.linesWith("Tilepress: 1 images, 2x2 grid, cell 909x1206, threads="), 1) << r.err;
  const Decoded d = page();
  ASSERT_EQ(d.width, 1854);
  ASSERT_EQ(d.height, 2445);
  const int x0 = 18, y0 = 16;
  EXPECT_TRUE(near(d.at(x0 + 450, y0 + 100), kRed));
  EXPECT_TRUE(near(d.at(x0 + 450, y0 + 1100), kBlue));
  EXPECT_TRUE(near(d.at(x0, y0), kRed));
  EXPECT_TRUE(near(d.at(x0 + 908, y0 + 1205), kBlue));
  const int split = firstRowNotRed(d, x0 + 450, y0, y0 + 1206) - y0;
  EXPECT_NEAR(split, 603, 1);
  // The rest of the page is white: the next cells, the margins.
  EXPECT_TRUE(near(d.at(x0 + 909 + 5, y0 + 100), kWhite));
  EXPECT_TRUE(near(d.at(x0 + 450, y0 + 1206 + 5), kWhite));
  EXPECT_TRUE(near(d.at(x0 - 3, y0 + 100), kWhite));
  EXPECT_TRUE(near(d.at(x0 + 450, y0 - 3), kWhite));
}

// A picture whose cover size is past what can be held: only its middle is
// scaled, so the whole cell is covered, not a strip a few pixels high.
TEST_F(Composition, VeryThinPicturesCoverTheirCell) {
  for (const auto& [name, w, h] : {std::tuple{"wide.png", 65000, 4}, std::tuple{"tall.png", 4, 65000}}) {
    SCOPED_TRACE(name);
    fixtures::writePng(file(name), fixtures::solid(w, h, kBlue));
    GridConfig c = layout(600, 400, 1, 1);
    c.images = {file(name)};
    run(c);
    const Decoded d = page();
    ASSERT_EQ(d.width, 600);
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{597, 2}, std::pair{300, 200}, std::pair{2, 397}, std::pair{597, 397}})
      EXPECT_TRUE(near(d.at(x, y), kBlue)) << x << "," << y;
  }
}

TEST_F(Composition, ExifOrientationAndCellTurnCombine) {
  // Stored 400 × 300 with red, blue / green, yellow quadrants.
  constexpr Colour kYellow{230, 230, 20};
  tilepress::PageImage stored = fixtures::solid(400, 300, kRed);
  fixtures::fillRect(stored, 200, 0, 200, 150, kBlue);
  fixtures::fillRect(stored, 0, 150, 200, 150, kGreen);
  fixtures::fillRect(stored, 200, 150, 200, 150, kYellow);
  struct Case {
    int orientation, pageWidth, pageHeight;
    Colour topLeft, topRight, bottomLeft, bottomRight;
  };
  const std::vector<Case> cases = {
      // Orientation 6 makes it portrait; the landscape cell turns it back: a half turn.
      {6, 800, 600, kYellow, kGreen, kBlue, kRed},
      // Orientation 8 makes it portrait and the portrait cell keeps it.
      {8, 600, 800, kBlue, kYellow, kRed, kGreen},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.orientation);
    fixtures::writeJpeg(file("stored.jpg"), stored, tc.orientation);
    GridConfig c = layout(tc.pageWidth, tc.pageHeight, 1, 1);
    c.images = {file("stored.jpg")};
    const auto r = run(c);
    EXPECT_EQ(r.linesWith("raw=400x300 exif=" + std::to_string(tc.orientation) + " final=300x400"), 1) << r.err;
    const Decoded d = page();
    const int w = tc.pageWidth, h = tc.pageHeight;
    EXPECT_TRUE(near(d.at(w / 4, h / 4), tc.topLeft));
    EXPECT_TRUE(near(d.at(3 * w / 4, h / 4), tc.topRight));
    EXPECT_TRUE(near(d.at(w / 4, 3 * h / 4), tc.bottomLeft));
    EXPECT_TRUE(near(d.at(3 * w / 4, 3 * h / 4), tc.bottomRight));
  }
}

TEST_F(Composition, SquarePhotoAndPortraitFrameLieAsOnScreen) {
  // On screen a square photo is portrait: it covers a portrait cell under the
  // portrait frame. A square photo with its top-left quarter red (of 400 × 400)
  // and a portrait frame (300 × 400) with a green top-left corner; points below
  // are in the screen's cell, (0, 0) its top-left corner, (1, 1) its
  // bottom-right. The screen's cell is the content area, upright.
  constexpr Colour kMark = kRed, kFrameMark = kGreen, kRest = kBlue;
  tilepress::PageImage photo = fixtures::solid(400, 400, kRest);
  fixtures::fillRect(photo, 0, 0, 100, 100, kMark);
  fixtures::writeJpeg(file("square.jpg"), photo);
  tilepress::PageImage frame = fixtures::solid(300, 400, {0, 0, 0, 0});
  fixtures::fillRect(frame, 0, 0, 24, 32, {kFrameMark.r, kFrameMark.g, kFrameMark.b, 255});
  fixtures::writePng(file("frame.png"), frame);
  struct Point {
    double u, v;
    Colour colour;
  };
  // The photo covers the cell (about 3 : 4) with its sides cut, so its red
  // quarter reaches about 0.15 to 0.17 across and 0.25 down.
  const std::vector<Point> points = {
      {0.04, 0.04, kFrameMark}, {0.12, 0.15, kMark}, {0.21, 0.15, kRest},
      {0.12, 0.30, kRest},      {0.96, 0.04, kRest}, {0.96, 0.96, kRest},
  };
  struct Page {
    const char* name;
    int rows, cols;
    double magnetAspectRatio;
    bool turned;  // the content area is the screen's cell given a clockwise quarter turn
  };
  // A4 at 60 dpi with a 7.5 × 10 magnet: 4 × 2 gives landscape cells of
  // 233 × 175, 2 × 2 portrait cells of 248 × 351.
  for (const Page& pg : {Page{"landscape cells", 4, 2, 4.0 / 3.0, true}, Page{"portrait cells", 2, 2, 0, false}}) {
    SCOPED_TRACE(pg.name);
    GridConfig c = layout(496, 702, pg.rows, pg.cols);
    c.magnetAspectRatio = pg.magnetAspectRatio;
    c.images = {file("square.jpg")};
    c.frames = {file("frame.png")};
    const auto r = run(c);
    EXPECT_EQ(r.linesWith(std::string("Tilepress: Image 0 400x400 square shouldRotate=") + (pg.turned ? "1" : "0")), 1)
        << r.err;
    const auto g = tilepress::computeGeometry(c, nullptr);
    ASSERT_TRUE(g);
    ASSERT_EQ(g->cellLandscape, pg.turned);
    const Decoded d = page();
    const int cw = g->contentWidth, ch = g->contentHeight;
    for (const Point& p : points) {
      const int x = pg.turned ? int((1 - p.v) * cw) : int(p.u * cw);
      const int y = pg.turned ? int(p.u * ch) : int(p.v * ch);
      EXPECT_TRUE(near(d.at(x, y), p.colour)) << "screen (" << p.u << ", " << p.v << ") at " << x << "," << y;
    }
  }
}

TEST_F(Composition, MagnetAspectLeavesTheCellRemainderWhite) {
  // Cells of 600 × 800 with magnetAspectRatio 0.5: photo and frame cover the
  // left 400 × 800; the cut line stays at the cell boundary.
  fixtures::writeJpeg(file("red.jpg"), fixtures::solid(300, 500, kRed));
  fixtures::writeJpeg(file("blue.jpg"), fixtures::solid(500, 300, kBlue));
  tilepress::PageImage frame = fixtures::solid(100, 200, {0, 0, 0, 0});
  fixtures::fillRect(frame, 0, 0, 100, 5, {20, 200, 20, 255});  // a green top border
  fixtures::writePng(file("frame.png"), frame);
  GridConfig c = layout(1200, 800, 1, 2);
  c.magnetAspectRatio = 0.5;
  c.showCutGrid = true;
  c.dpi = 300;
  c.cutGridWidthMm = 0.2;
  c.images = {file("red.jpg"), file("blue.jpg")};
  c.frames = {file("frame.png")};
  run(c);
  const Decoded d = page();
  EXPECT_TRUE(near(d.at(200, 400), kRed));
  EXPECT_TRUE(near(d.at(395, 400), kRed));
  EXPECT_TRUE(near(d.at(405, 400), kWhite));
  EXPECT_TRUE(near(d.at(590, 400), kWhite));
  EXPECT_TRUE(near(d.at(200, 10), kGreen));   // frame stretched to 400 × 800: border 20 rows
  EXPECT_TRUE(near(d.at(395, 10), kGreen));
  EXPECT_TRUE(near(d.at(405, 10), kWhite));   // not beyond the content area
  EXPECT_TRUE(near(d.at(200, 30), kRed));
  EXPECT_TRUE(near(d.at(600, 400), {98, 98, 98}));  // the cut line at the cell boundary
  EXPECT_TRUE(near(d.at(800, 400), kBlue));
  EXPECT_TRUE(near(d.at(1005, 400), kWhite));
  EXPECT_TRUE(near(d.at(800, 10), kBlue));    // the second cell has no frame
}

TEST_F(Composition, CropTransformZoomsAroundTheCentre) {
  // A 200 × 200 photo, red square 50..150 on blue, in 200 × 200 cells.
  tilepress::PageImage photo = fixtures::solid(200, 200, kBlue);
  fixtures::fillRect(photo, 50, 50, 100, 100, kRed);
  fixtures::writePng(file("square.png"), photo);
  GridConfig c = layout(400, 200, 1, 2);
  c.images = {file("square.png"), file("square.png")};
  tilepress::EffectSettings zoom;
  zoom.scale = 2;
  zoom.viewportWidth = 200;
  zoom.viewportHeight = 200;
  c.effects = {zoom};  // the second picture has no entry: untransformed
  const auto r = run(c);
  EXPECT_EQ(r.linesWith("Tilepress TRANSFORM DEBUG: imgSize=200x200 cellSize=200x200 vpSize=200x200"), 1) << r.err;
  const Decoded d = page();
  // Scale 2: the middle 100 × 100 fills the cell.
  EXPECT_TRUE(near(d.at(5, 5), kRed));
  EXPECT_TRUE(near(d.at(100, 100), kRed));
  EXPECT_TRUE(near(d.at(194, 194), kRed));
  // Without an entry the square shows as it is.
  EXPECT_TRUE(near(d.at(245, 145), kBlue));
  EXPECT_TRUE(near(d.at(205, 5), kBlue));
  EXPECT_TRUE(near(d.at(300, 100), kRed));
}

TEST_F(Composition, TransformWithoutViewportStaysInItsCell) {
  // The middle cell's photo is twice as wide as its cell; a transform without
  // a viewport still cuts it to the cell, so both neighbours stay white.
  tilepress::PageImage wide = fixtures::solid(400, 200, kGreen);
  fixtures::fillRect(wide, 100, 0, 200, 200, kRed);
  fixtures::writePng(file("wide.png"), wide);
  GridConfig c = layout(600, 200, 1, 3);
  c.images = {file("missing.png"), file("wide.png")};
  tilepress::EffectSettings scaled;
  scaled.scale = 2;  // viewport left at 0
  c.effects = {tilepress::EffectSettings{}, scaled};
  run(c);
  const Decoded d = page();
  EXPECT_TRUE(near(d.at(150, 100), kWhite));
  EXPECT_TRUE(near(d.at(450, 100), kWhite));
  EXPECT_TRUE(near(d.at(205, 100), kRed));
  EXPECT_TRUE(near(d.at(394, 100), kRed));
}

TEST_F(Composition, FrameCoversWithItsAlpha) {
  // Photo (200, 100, 0); frame: opaque black border of 20, transparent centre,
  // and a band of blue at alpha 128 that mixes (frame × 128 + photo × 127) / 255.
  const Colour photoColour{200, 100, 0};
  fixtures::writePng(file("photo.png"), fixtures::solid(200, 200, photoColour));
  tilepress::PageImage frame = fixtures::solid(200, 200, {0, 0, 0, 255});
  fixtures::fillRect(frame, 20, 20, 160, 160, {255, 255, 255, 0});
  fixtures::fillRect(frame, 20, 90, 160, 20, {0, 0, 255, 128});
  fixtures::writePng(file("frame.png"), frame);
  GridConfig c = layout(200, 200, 1, 1);
  c.images = {file("photo.png")};
  c.frames = {file("frame.png")};
  run(c);
  const Decoded d = page();
  EXPECT_TRUE(near(d.at(10, 100), {0, 0, 0}));
  EXPECT_TRUE(near(d.at(100, 50), photoColour, 4));
  EXPECT_TRUE(near(d.at(100, 100), {99, 49, 128}, 4));
}

TEST_F(Composition, APhotosTransparencyLiesOnWhitePaper) {
  // Whatever colour the file keeps under its alpha: a clear band (black
  // under it) is white, a band of blue at alpha 128 mixes with white, the
  // opaque rest stays as it is.
  tilepress::PageImage photo = fixtures::solid(200, 200, {200, 100, 0, 255});
  fixtures::fillRect(photo, 0, 0, 200, 60, {0, 0, 0, 0});
  fixtures::fillRect(photo, 0, 60, 200, 60, {0, 0, 255, 128});
  fixtures::writePng(file("photo.png"), photo);
  GridConfig c = layout(200, 200, 1, 1);
  c.images = {file("photo.png")};
  run(c);
  const Decoded d = page();
  EXPECT_TRUE(near(d.at(100, 30), kWhite, 2));
  EXPECT_TRUE(near(d.at(100, 90), {127, 127, 255}, 4));
  EXPECT_TRUE(near(d.at(100, 160), {200, 100, 0}, 4));
}

TEST_F(Composition, EffectsTouchAPhotosClearPartsAsTheWhiteTheyPrintAs) {
  // The photo, and the same photo already laid onto white (as the copies the
  // application prints from are), come out alike under an effect.
  tilepress::PageImage photo = fixtures::solid(100, 100, {200, 100, 0, 255});
  fixtures::fillRect(photo, 0, 0, 100, 40, {0, 0, 0, 0});
  fixtures::writePng(file("photo.png"), photo);
  fixtures::fillRect(photo, 0, 0, 100, 40, {255, 255, 255, 255});
  fixtures::writePng(file("on_white.png"), photo);
  GridConfig c = layout(200, 100, 1, 2);
  c.images = {file("photo.png"), file("on_white.png")};
  tilepress::EffectSettings darker;
  darker.brightness = 0.2f;
  c.effects = {darker, darker};
  run(c);
  const Decoded d = page();
  EXPECT_FALSE(near(d.at(150, 20), kWhite, 10)) << "the effect darkens the white";
  EXPECT_TRUE(near(d.at(50, 20), d.at(150, 20), 2));
  EXPECT_TRUE(near(d.at(50, 70), d.at(150, 70), 2));
}

TEST_F(Composition, EffectsApplyOnlyToCellsWithAnEntry) {
  const Colour colour{200, 100, 50};
  fixtures::writePng(file("photo.png"), fixtures::solid(100, 100, colour));
  GridConfig c = layout(300, 100, 1, 3);
  c.images = {file("photo.png"), file("photo.png"), file("photo.png")};
  tilepress::EffectSettings grey;
  grey.grayscale = 1;
  tilepress::EffectSettings border;
  border.stroke = 1;  // 100 × 1 × 0.05 = 5 pixels of blue, drawn outside
  border.strokeColor = 0xFF0000FFu;
  c.effects = {grey, border};  // the third photo has none
  run(c);
  const Decoded d = page();
  EXPECT_TRUE(near(d.at(50, 50), {124, 124, 124}, 4));
  EXPECT_TRUE(near(d.at(102, 50), {0, 0, 255}));
  EXPECT_TRUE(near(d.at(150, 50), colour, 4));
  EXPECT_TRUE(near(d.at(250, 50), colour, 4));
  EXPECT_TRUE(near(d.at(202, 50), colour, 4));
}

TEST_F(Composition, CutLineWidthPositionAndColour) {
  struct Case {
    double dpi, mm;
    int pageHeight;
    std::string colour;
    int width;
    Colour rgb;
  };
  const std::vector<Case> cases = {
      {300, 0.2, 300, "black", 3, {0, 0, 0}},          // 2 by the formula, at least 3
      {600, 0.5, 300, "lightGray", 11, {191, 191, 191}},
      {0, 1.0, 2480, "black", 17, {0, 0, 0}},          // dpi 0: 450 above 2400 rows
      {0, 1.0, 2400, "Gray", 11, {98, 98, 98}},        // and 300 otherwise
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(testing::Message() << tc.dpi << " dpi " << tc.mm << " mm, height " << tc.pageHeight);
    GridConfig c = layout(420, tc.pageHeight, 2, 2);
    c.marginLeft = c.marginRight = 10;  // cells 200 wide, boundary at x = 210
    c.showCutGrid = true;
    c.dpi = tc.dpi;
    c.cutGridWidthMm = tc.mm;
    c.cutGridColor = tc.colour;
    c.images = {file("missing.png")};
    run(c);
    const Decoded d = page();
    const int start = 210 - tc.width / 2, rowY = tc.pageHeight / 2 - tc.width / 2;
    const int y = tc.pageHeight / 4;
    EXPECT_TRUE(near(d.at(start - 1, y), kWhite));
    EXPECT_TRUE(near(d.at(start, y), tc.rgb));
    EXPECT_TRUE(near(d.at(start + tc.width - 1, y), tc.rgb));
    EXPECT_TRUE(near(d.at(start + tc.width, y), kWhite));
    EXPECT_TRUE(near(d.at(100, rowY - 1), kWhite));
    EXPECT_TRUE(near(d.at(100, rowY), tc.rgb));
    EXPECT_TRUE(near(d.at(100, rowY + tc.width - 1), tc.rgb));
    EXPECT_TRUE(near(d.at(100, rowY + tc.width), kWhite));
    EXPECT_TRUE(near(d.at(5, rowY + 1), kWhite));  // not into the margins
    EXPECT_TRUE(near(d.at(415, rowY + 1), kWhite));
  }
}

TEST_F(Composition, ProgressLinesAndPagesBeyondThePhotos) {
  fixtures::writePng(file("dot.png"), fixtures::solid(8, 8, kRed));
  GridConfig c = layout(100, 100, 5, 5);
  c.images.assign(25, file("dot.png"));
  auto r = run(c);
  EXPECT_EQ(r.linesWith("Tilepress: ["), 3) << r.err;
  for (const char* line : {"Tilepress: [10/25]", "Tilepress: [20/25]", "Tilepress: [25/25]"}) {
    EXPECT_EQ(r.linesWith(line), 1) << line;
  }

  // Eight photos, 2 × 2 cells, three pages: the third page is white.
  c = layout(100, 100, 2, 2, 3);
  c.images.assign(8, file("dot.png"));
  r = run(c);
  EXPECT_EQ(r.linesWith("Tilepress: ["), 1) << r.err;
  EXPECT_EQ(r.linesWith("Tilepress: [8/8]"), 1);
  EXPECT_EQ(r.linesWith("Tilepress: Saved page "), 3);
  EXPECT_EQ(r.linesWith("Tilepress: Saved page 3/3"), 1);
  EXPECT_TRUE(near(page(1).at(25, 75), kRed));
  EXPECT_TRUE(near(page(2).at(75, 75), kRed));
  EXPECT_TRUE(near(page(3).at(25, 25), kWhite));
  EXPECT_TRUE(near(page(3).at(75, 75), kWhite));

  c = layout(100, 100, 2, 5);
  c.images.assign(10, file("dot.png"));
  r = run(c);
  EXPECT_EQ(r.linesWith("Tilepress: ["), 1);
  EXPECT_EQ(r.linesWith("Tilepress: [10/10]"), 1);
}

TEST_F(Composition, PicturesTaggedWithAColourProfileArePrintedInSrgb) {
  // Cells smaller than the pictures: the JPEGs are decoded at a reduced scale.
  std::vector<testutil::TaggedPicture> pictures = testutil::writeTaggedPictures(dir().string());
  ASSERT_FALSE(pictures.empty());
  std::erase_if(pictures, [](const auto& p) { return p.heif; });
  const int cols = 4, rows = int(pictures.size() + cols - 1) / cols, side = 24;
  GridConfig c = layout(cols * side, rows * side, rows, cols);
  for (const auto& picture : pictures) c.images.push_back(picture.file);
  const auto r = run(c);
  // The damaged profile is said once, and its picture taken as sRGB.
  EXPECT_EQ(r.linesWith("Tilepress: colour profile ignored"), 1) << r.err;
  const Decoded d = page();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const auto& want = pictures[i].expected;
    const int x = int(i % cols) * side + side / 2, y = int(i / cols) * side + side / 2;
    EXPECT_TRUE(near(d.at(x, y), Colour{std::uint8_t(want[0]), std::uint8_t(want[1]), std::uint8_t(want[2])}, 4))
        << pictures[i].name;
  }
}
