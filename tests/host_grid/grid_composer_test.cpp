// The built-in page compositor: cell fitting, turning, EXIF orientation, frames, page order and failures.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "host/grid_composer.h"
#include "tests/host_grid/grid_fixture.h"
#include "tests/tilepress/picture_fixtures.h"

using namespace gridtest;

TEST(GridComposer, FitsTurnsAndCentresPhotosInTheirCells) {
  Workspace ws;
  // Landscape photo, portrait cell: turned clockwise, so its left (red) half ends on top.
  const auto landscape = ws.halves("wide.jpg", 400, 300, Qt::red, Qt::blue);
  auto r = request(ws, {landscape}, 1, 1, 1, 60, 80);
  ASSERT_TRUE(host::GridComposer(r).success);
  EXPECT_TRUE(near(pixelOf(r.outputPaths[0], 30, 10), Qt::red));
  EXPECT_TRUE(near(pixelOf(r.outputPaths[0], 30, 70), Qt::blue));

  // 300 × 200 in an 80 × 60 cell: 80 × 53, with 3 white rows above and 4 below.
  const auto wide = ws.photo("band.jpg", 300, 200, Qt::darkGreen);
  r = request(ws, {wide}, 1, 1, 1, 80, 60);
  ASSERT_TRUE(host::GridComposer(r).success);
  for (int y : {0, 1}) EXPECT_TRUE(near(pixelOf(r.outputPaths[0], 40, y), Qt::white)) << y;
  for (int y : {5, 30, 53}) EXPECT_TRUE(near(pixelOf(r.outputPaths[0], 40, y), Qt::darkGreen)) << y;
  for (int y : {58, 59}) EXPECT_TRUE(near(pixelOf(r.outputPaths[0], 40, y), Qt::white)) << y;

  // A square cell turns nothing.
  r = request(ws, {landscape}, 1, 1, 1, 80, 80);
  ASSERT_TRUE(host::GridComposer(r).success);
  EXPECT_TRUE(near(pixelOf(r.outputPaths[0], 10, 40), Qt::red));
  EXPECT_TRUE(near(pixelOf(r.outputPaths[0], 70, 40), Qt::blue));
}

TEST(GridComposer, SquarePhotoTurnsWithItsPortraitFrameAsOnScreen) {
  // On screen a square photo is portrait and lies under the portrait frame
  // upright. A square photo with a red top-left quarter and a portrait frame
  // with a green top-left corner: in landscape cells both are turned a quarter
  // clockwise, so both marks go to the cell's top-right corner together.
  Workspace ws;
  QImage photo(400, 400, QImage::Format_RGB32);
  photo.fill(Qt::blue);
  QPainter(&photo).fillRect(0, 0, 100, 100, Qt::red);
  photo.save(QString::fromStdString(ws.path("square.jpg").string()), nullptr, 100);
  QImage frame(300, 400, QImage::Format_ARGB32);
  frame.fill(Qt::transparent);
  QPainter(&frame).fillRect(0, 0, 24, 32, Qt::green);
  frame.save(QString::fromStdString(ws.path("frame.png").string()));

  struct Point {
    bool inFrame;  // frame coordinates, else the photo's; (0, 0) top-left, (1, 1) bottom-right
    double u, v;
    QColor colour;
  };
  const std::vector<Point> points = {
      {true, 0.04, 0.04, Qt::green}, {false, 0.12, 0.12, Qt::red}, {false, 0.4, 0.12, Qt::blue},
      {false, 0.12, 0.4, Qt::blue},  {false, 0.9, 0.9, Qt::blue},
  };
  struct Page {
    const char* name;
    int rows;
    bool turned;
  };
  // A4 at 60 dpi: 4 × 2 gives cells of 248 × 175, 2 × 2 of 248 × 351.
  for (const Page& pg : {Page{"landscape cells", 4, true}, Page{"portrait cells", 2, false}}) {
    SCOPED_TRACE(pg.name);
    auto r = request(ws, {ws.path("square.jpg").string()}, 1, pg.rows, 2, 496, 702);
    r.framePaths = {ws.path("frame.png").string()};
    ASSERT_TRUE(host::GridComposer(r).success);
    const int cw = 248, ch = 702 / pg.rows;
    const int side = std::min(cw, ch);  // the photo fits inside the cell, centred
    const int px = (cw - side) / 2, py = (ch - side) / 2;
    for (const Point& p : points) {
      const int w = p.inFrame ? cw : side, h = p.inFrame ? ch : side;
      const int x = (p.inFrame ? 0 : px) + (pg.turned ? int((1 - p.v) * w) : int(p.u * w));
      const int y = (p.inFrame ? 0 : py) + (pg.turned ? int(p.u * h) : int(p.v * h));
      EXPECT_TRUE(near(pixelOf(r.outputPaths[0], x, y), p.colour))
          << (p.inFrame ? "frame (" : "photo (") << p.u << ", " << p.v << ") at " << x << "," << y;
    }
  }
}

TEST(GridComposer, DrawsPhotosUprightByTheirExifOrientation) {
  Workspace ws;
  // Stored 120 × 160 with its top half red; orientation 6 turns it clockwise
  // to an upright 160 × 120 whose right half is red.
  auto stored = fixtures::solid(120, 160, {0, 0, 255});
  fixtures::fillRect(stored, 0, 0, 120, 80, {255, 0, 0});
  const auto file = ws.path("turned.jpg");
  fixtures::writeJpeg(file, stored, 6);
  const auto r = request(ws, {file.string()}, 1, 1, 1, 160, 120);
  ASSERT_TRUE(host::GridComposer(r).success);
  EXPECT_TRUE(near(pixelOf(r.outputPaths[0], 140, 60), Qt::red));
  EXPECT_TRUE(near(pixelOf(r.outputPaths[0], 20, 60), Qt::blue));
}

TEST(GridComposer, FillsPagesInOrderAndLaysFramesOverTheirCells) {
  Workspace ws;
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta,
                            Qt::yellow, Qt::darkRed, Qt::darkGreen, Qt::darkBlue, Qt::darkCyan};
  std::vector<std::string> photos;
  for (int i = 0; i < 10; ++i) photos.push_back(ws.photo("p" + std::to_string(i) + ".jpg", 50, 50, colours[i]));
  photos[3] = ws.path("missing.jpg").string();
  // A frame with an opaque black border and a clear middle, for cell 0 only.
  QImage frame(40, 40, QImage::Format_ARGB32);
  frame.fill(Qt::transparent);
  QPainter(&frame).fillRect(0, 0, 40, 4, Qt::black);
  frame.save(QString::fromStdString(ws.path("frame.png").string()));
  auto r = request(ws, photos, 3, 2, 2, 200, 200);
  r.framePaths = {ws.path("frame.png").string()};

  const auto result = host::GridComposer(r);
  ASSERT_TRUE(result.success) << "an unreadable photo leaves its cell white: " << result.errorMessage;
  const auto& pages = r.outputPaths;
  EXPECT_TRUE(near(pixelOf(pages[0], 50, 2), Qt::black)) << "frame border over cell 0";
  EXPECT_TRUE(near(pixelOf(pages[0], 50, 50), Qt::red));
  EXPECT_TRUE(near(pixelOf(pages[0], 150, 50), Qt::green));
  EXPECT_TRUE(near(pixelOf(pages[0], 150, 2), Qt::green)) << "no frame for cells past the frame list";
  EXPECT_TRUE(near(pixelOf(pages[0], 50, 150), Qt::blue));
  EXPECT_TRUE(near(pixelOf(pages[0], 150, 150), Qt::white)) << "the missing photo";
  EXPECT_TRUE(near(pixelOf(pages[1], 50, 50), Qt::magenta));
  EXPECT_TRUE(near(pixelOf(pages[2], 50, 50), Qt::darkBlue)) << "photo 9 on page 3";
  EXPECT_TRUE(near(pixelOf(pages[2], 150, 50), Qt::darkCyan)) << "photo 10 on page 3";
  EXPECT_TRUE(near(pixelOf(pages[2], 50, 150), Qt::white));
  EXPECT_TRUE(near(pixelOf(pages[2], 150, 150), Qt::white));
}

TEST(GridComposer, APageThatCannotBeWrittenFailsTheRun) {
  Workspace ws;
  auto r = request(ws, {ws.photo("a.jpg", 50, 50)}, 2, 1, 1, 100, 100);
  r.outputPaths[1] = ws.path("no_such_folder/page.jpg").string();
  const auto result = host::GridComposer(r);
  EXPECT_FALSE(result.success);
  EXPECT_NE(result.errorMessage.find("no_such_folder/page.jpg"), std::string::npos) << result.errorMessage;
  EXPECT_TRUE(fs::exists(r.outputPaths[0])) << "the other pages are still written";
}

// A page the disk has no room for is not left under its name, half-written,
// for a later run to take as finished.
TEST(GridComposer, APageCutShortIsNotLeftUnderItsName) {
  Workspace ws;
  const auto r = request(ws, {ws.photo("a.jpg", 50, 50)}, 1, 1, 1, 100, 100);
  {
    // Less than a JPEG's header.
    testutil::ScopedFileSizeLimit full(300);
    EXPECT_FALSE(host::GridComposer(r).success);
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(ws.root))
    if (entry.path().string().rfind(r.outputPaths[0], 0) == 0) left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
}
