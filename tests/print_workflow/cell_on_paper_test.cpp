// A cell lies on paper as on screen, whichever compositor draws it:
// tilepress, the host's built-in compositor or the pre-rendered cell.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/services/file_bytes.h"
#include "app/core/services/print_source_provider.h"
#include "app/features/effects/rendering/print_canvas_composer.h"
#include "app/features/magnet/magnet_size_model.h"
#include "app/features/printing/domain/print_cell_list.h"
#include "app/features/printing/domain/print_page_geometry.h"
#include "app/features/printing/models/paper_size_model.h"
#include "host/grid_composer.h"
#include "host/grid_runner.h"
#include "tests/host_grid/grid_fixture.h"
#include "tests/support/clear_pictures.h"

namespace {

// A4 at 60 dpi, 4 rows × 2 columns of 7.5 × 10 cm magnets: landscape cells.
PageGeometry a4FourByTwo() {
  return PrintPageGeometry::compute(2, 4, {}, 60, Papers::fallbackA4(), PredefinedMagnetSizes::all().first());
}

// Where a compositor put the cells: the picture, and each photo's area in it.
struct Drawn {
  const char* compositor;
  QImage picture;
  std::vector<std::pair<std::size_t, QRect>> cells;
};

// The photos, each under `framePath` when one is given, drawn by every
// compositor onto the first page of `g` (or into a cell of their own).
void drawEverywhere(const gridtest::Workspace& ws, const PageGeometry& g, const std::vector<std::string>& photos,
                    const std::string& framePath, std::vector<Drawn>* drawn) {
  host::GridRequest r = gridtest::request(ws, photos, 1, 4, 2, g.pageWidthPx, g.pageHeightPx);
  if (!framePath.empty()) r.framePaths.assign(photos.size(), framePath);
  r.marginLeft = g.marginLeftPx;
  r.marginTop = g.marginTopPx;
  r.marginRight = g.marginRightPx;
  r.marginBottom = g.marginBottomPx;
  r.magnetAspectRatio = g.magnetAspectRatio;
  r.dpi = 60;
  r.jpegQuality = 100;

  auto cellsOf = [&](int w, int h) {
    std::vector<std::pair<std::size_t, QRect>> cells;
    for (std::size_t k = 0; k < photos.size(); ++k)
      cells.emplace_back(k, QRect(g.marginLeftPx + int(k % 2) * g.cellWidthPx,
                                  g.marginTopPx + int(k / 2) * g.cellHeightPx, w, h));
    return cells;
  };

  host::GridRunnerOptions options;
  options.compositor = gridtest::realTilepress();
  const host::GridResult pressed = host::CreateGridImagesWithHelper(r, options);
  ASSERT_TRUE(pressed.success) << pressed.errorMessage;
  // tilepress covers the content area, the magnet's part of the cell.
  drawn->push_back({"tilepress", QImage(QString::fromStdString(r.outputPaths[0])),
                    cellsOf(g.effectiveCellWidthPx, g.effectiveCellHeightPx)});

  ASSERT_TRUE(host::GridComposer(r).success);
  // The built-in compositor fills whole cells.
  drawn->push_back({"built-in compositor", QImage(QString::fromStdString(r.outputPaths[0])),
                    cellsOf(g.cellWidthPx, g.cellHeightPx)});

  for (std::size_t k = 0; k < photos.size(); ++k) {
    CellComposeRequest cell;
    cell.cellWidth = g.effectiveCellWidthPx;
    cell.cellHeight = g.effectiveCellHeightPx;
    QFile file(QString::fromStdString(photos[k]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    cell.source = file.readAll();
    cell.rotated = PrintCellList::isTurned(g, QSizeF(QImage::fromData(cell.source).size()));
    if (!framePath.empty()) cell.framePngPath = QString::fromStdString(framePath);
    const Result<ComposedCell> composed = PrintCanvasComposer::composeNow(cell);
    ASSERT_TRUE(composed.isSuccess());
    drawn->push_back({"pre-rendered cell", QImage::fromData(composed.value().bytes),
                      {{k, QRect(0, 0, g.effectiveCellWidthPx, g.effectiveCellHeightPx)}}});
  }
  for (const Drawn& on : *drawn) ASSERT_FALSE(on.picture.isNull()) << on.compositor;
}

// On screen the frame is stretched over the photo's box, which has the
// photo's orientation (a square photo counts as portrait). On paper that box
// is turned a quarter clockwise into the cell when the photo is: the frame's
// top-left corner then lands at the cell's top-right.
TEST(CellOnPaper, AFrameLiesOverItsPhotoAsOnScreenInEveryCompositor) {
  if (!std::filesystem::exists(gridtest::realTilepress())) GTEST_SKIP() << "tilepress is not built";
  gridtest::Workspace ws;
  const PageGeometry g = a4FourByTwo();
  ASSERT_TRUE(g.isCellLandscape());

  // A portrait frame, clear but for a red top-left corner of a tenth of each side.
  QImage frame(300, 400, QImage::Format_ARGB32);
  frame.fill(Qt::transparent);
  QPainter(&frame).fillRect(0, 0, 30, 40, Qt::red);
  const std::string framePath = ws.path("frame.png").string();
  ASSERT_TRUE(frame.save(QString::fromStdString(framePath)));

  struct Case {
    QSize photo;
    bool turned;  // the screen's box is turned into the cell
  };
  const std::vector<Case> cases = {{{400, 300}, false}, {{300, 400}, true}, {{512, 512}, true}};
  std::vector<std::string> photos;
  for (const Case& c : cases) {
    ASSERT_EQ(PrintCellList::isTurned(g, QSizeF(c.photo)), c.turned);
    photos.push_back(ws.photo("photo_" + std::to_string(c.photo.width()) + "x" + std::to_string(c.photo.height()) +
                                  ".jpg",
                              c.photo.width(), c.photo.height(), Qt::blue));
  }
  std::vector<Drawn> drawn;
  ASSERT_NO_FATAL_FAILURE(drawEverywhere(ws, g, photos, framePath, &drawn));

  // Points of the screen's box, (0, 0) its top-left and (1, 1) its bottom-right.
  struct Point {
    double u, v;
    bool red;
  };
  const std::vector<Point> points = {{0.05, 0.05, true}, {0.2, 0.05, false}, {0.05, 0.2, false}, {0.95, 0.05, false}};
  for (const Drawn& on : drawn) {
    for (const auto& [k, cell] : on.cells) {
      const Case& c = cases[k];
      for (const Point& p : points) {
        const double x = c.turned ? 1 - p.v : p.u, y = c.turned ? p.u : p.v;
        const QPoint at(cell.x() + int(x * cell.width()), cell.y() + int(y * cell.height()));
        const QColor got = on.picture.pixelColor(at);
        EXPECT_EQ(gridtest::near(got, Qt::red), p.red)
            << on.compositor << ", photo " << c.photo.width() << "x" << c.photo.height() << ", screen (" << p.u
            << ", " << p.v << ") at " << at.x() << "," << at.y() << " is " << got.name().toStdString();
      }
    }
  }
}

// A photo's transparent parts are paper: white, as the home cell draws them,
// whatever colour the file keeps under them.
TEST(CellOnPaper, TransparentPartsOfAPhotoAreWhiteInEveryCompositor) {
  if (!std::filesystem::exists(gridtest::realTilepress())) GTEST_SKIP() << "tilepress is not built";
  gridtest::Workspace ws;
  const PageGeometry g = a4FourByTwo();

  // Green photos whose centre oval is fully transparent (black under the
  // alpha, as the file stores it); the portrait one is turned into its cell.
  std::vector<std::string> photos;
  for (const QSize size : {QSize(400, 300), QSize(300, 400)}) {
    QImage photo(size, QImage::Format_ARGB32);
    photo.fill(QColor(0, 160, 0));
    QPainter painter(&photo);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(size.width() / 4.0, size.height() / 4.0, size.width() / 2.0, size.height() / 2.0));
    painter.end();
    ASSERT_EQ(photo.pixel(size.width() / 2, size.height() / 2), 0u);
    photos.push_back(ws.path("hole_" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ".png")
                         .string());
    ASSERT_TRUE(photo.save(QString::fromStdString(photos.back())));
  }
  std::vector<Drawn> drawn;
  ASSERT_NO_FATAL_FAILURE(drawEverywhere(ws, g, photos, {}, &drawn));

  for (const Drawn& on : drawn) {
    for (const auto& [k, cell] : on.cells) {
      const QColor centre = on.picture.pixelColor(cell.center());
      EXPECT_GE(std::min({centre.red(), centre.green(), centre.blue()}), 250)
          << on.compositor << ", photo " << k << ": centre " << centre.name().toStdString();
      // The photo itself is there: green near the cell's edge.
      const QColor edge = on.picture.pixelColor(cell.x() + cell.width() / 10, cell.center().y());
      EXPECT_TRUE(gridtest::near(edge, QColor(0, 160, 0)))
          << on.compositor << ", photo " << k << ": edge " << edge.name().toStdString();
    }
  }
}

// Whatever kind of file holds a photo's clear parts, they print white: from
// the photo itself, from the copy the program keeps of it for printing and
// from the smaller copy its pre-rendered cells are made from.
TEST(CellOnPaper, ClearPartsOfEveryKindOfPhotoAndOfItsCopiesAreWhiteInEveryCompositor) {
  if (!std::filesystem::exists(gridtest::realTilepress())) GTEST_SKIP() << "tilepress is not built";
  gridtest::Workspace ws;
  const PageGeometry g = a4FourByTwo();  // landscape cells: the portrait photos are turned
  const std::vector<clearpics::Kind> kinds = clearpics::writeKinds(ws.tmp.path());
  ASSERT_FALSE(kinds.empty());
  for (const clearpics::Kind& kind : kinds) {
    const QByteArray bytes = readFileBytes(kind.path).value();
    const auto optimized = PrintSourceProvider::optimizeImage(
        bytes, PrintSourceProvider::kOptimizedMaxEdge, PrintSourceProvider::kOptimizedTargetBytes,
        PrintSourceProvider::kOptimizedMinQuality, PrintSourceProvider::kOptimizedMaxQuality);
    ASSERT_TRUE(optimized) << kind.name;
    const std::string kept = ws.path("kept.jpg").string(), small = ws.path("optimized.jpg").string();
    ASSERT_TRUE(writeFileBytes(QString::fromStdString(kept),
                               PrintSourceProvider::fastBake(bytes, PrintSourceProvider::kDefaultMaxEdge))
                    .isSuccess());
    ASSERT_TRUE(writeFileBytes(QString::fromStdString(small), optimized->jpeg).isSuccess());
    const std::vector<std::string> sources = {kept, small, kind.path.toStdString()};
    const std::vector<std::string> names = {"kept copy", "optimised copy", "photo file"};
    // Both compositors read PNG; the other kinds reach them only as copies.
    const std::size_t count = kind.path.endsWith(QLatin1String(".png")) ? 3 : 2;
    std::vector<Drawn> drawn;
    ASSERT_NO_FATAL_FAILURE(
        drawEverywhere(ws, g, std::vector<std::string>(sources.begin(), sources.begin() + count), {}, &drawn));
    for (const Drawn& on : drawn)
      for (const auto& [k, cell] : on.cells)
        EXPECT_EQ(clearpics::lookAt(on.picture, cell, kind), "") << on.compositor << ", " << names[k];
  }
}

}  // namespace
