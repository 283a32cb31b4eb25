#include <gtest/gtest.h>

#include <QScrollBar>
#include <QStackedWidget>
#include <algorithm>
#include <cmath>

#include "app/core/services/image_manager.h"
#include "app/features/framed_photo/home_image_grid.h"
#include "app/features/framed_photo/image_grid_item.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "tests/home_page/home_page_support.h"

TEST(HomeImageGrid, AWidthThatFitsCColumnsShowsC) {
  for (int zoom = 2; zoom <= 6; ++zoom) {
    for (int width = 500; width <= 4000; ++width) {
      const auto g = HomeImageGrid::computeGeometry(width, width, zoom);
      ASSERT_EQ(g.perRow, zoom) << width << " at zoom " << zoom;
    }
  }
  // The worked example: a 1032 grid in a wider window at zoom 4.
  const auto g = HomeImageGrid::computeGeometry(1032, 1600, 4);
  EXPECT_DOUBLE_EQ(g.cellWidth, 238);
  EXPECT_EQ(g.perRow, 4);
  // Too narrow for one cell: one column of the smallest width, no division by zero.
  const auto narrow = HomeImageGrid::computeGeometry(20, 20, 5);
  EXPECT_EQ(narrow.perRow, 1);
  EXPECT_GE(narrow.cellWidth, 1);
}

TEST(HomeImageGrid, CellsKeepTheMagnetShapeWithinTwiceTheWidth) {
  ImageItem photo;
  photo.path = QStringLiteral("/x.jpg");
  EXPECT_EQ(HomeImageGrid::cellSize(photo, 200, 1.0), QSizeF(200, 250));  // with the copies row
  EXPECT_EQ(HomeImageGrid::pictureSize(200, 0.4), QSizeF(160, 400));
  // Wider than twice its height: the width is cut to twice the height, keeping the aspect.
  EXPECT_EQ(HomeImageGrid::pictureSize(200, 3.0), QSizeF(400.0 / 3.0, 400.0 / 9.0));
  photo.isEditMode = true;
  EXPECT_EQ(HomeImageGrid::cellSize(photo, 200, 1.0), QSizeF(200, 200));
}

namespace {

// A grid of `count` portrait photos, three a row, in a 1000 x 700 window.
struct GridRig {
  explicit GridRig(int count) {
    for (int i = 0; i < count; ++i) photos << env.addPhoto(QStringLiteral("p%1").arg(i), QSize(30, 40));
    p.images = photos;
    p.gridZoom = 3;
    grid = new HomeImageGrid(p);
    app.root->push(grid);
    testutil::pump(20);
  }
  hometest::HomeEnv env;
  QList<ImageItem> photos;
  paneltest::AppWindow app{false, QSize(1000, 700)};
  HomeImageGridParams p;
  HomeImageGrid* grid = nullptr;
};

}  // namespace

TEST(HomeImageGrid, RowsInOrderAndOnlyNearTheViewBuilt) {
  GridRig rig(7);
  QList<ImageItem>& photos = rig.photos;
  HomeImageGridParams& p = rig.p;
  HomeImageGrid* grid = rig.grid;
  hometest::HomeEnv& env = rig.env;
  ASSERT_EQ(grid->geometry().perRow, 3);
  EXPECT_EQ(grid->rowCount(), 3);
  // Rows of 3, 3 and 1, in list order.
  EXPECT_EQ(grid->cellRect(photos[3].id)->top(), grid->cellRect(photos[5].id)->top());
  EXPECT_LT(grid->cellRect(photos[2].id)->top(), grid->cellRect(photos[3].id)->top());
  EXPECT_EQ(grid->cellRect(photos[6].id)->left(), HomeImageGrid::kPadding);

  // 500 photos: only the rows near the view exist, and scrolling moves them.
  for (int i = 0; i < 493; ++i) photos << env.images().restoreImageCopy(photos[i % 7], 1);
  p.images = env.images().images();
  grid->setParams(p);
  testutil::pump(20);
  QList<int> built = grid->builtRows();
  ASSERT_FALSE(built.isEmpty());
  EXPECT_EQ(built.first(), 0);
  EXPECT_LT(built.size(), grid->rowCount() / 4);
  grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
  built = grid->builtRows();
  EXPECT_EQ(built.last(), grid->rowCount() - 1);
  EXPECT_GT(built.first(), 0);
}

// Made hidden in a stack, as the home screen makes it when an import ends: its
// cells are built once, at the size it shows at, in the turn it first shows.
TEST(HomeImageGrid, AGridMadeHiddenBuildsItsCellsOnceAtItsShownSize) {
  hometest::HomeEnv env;
  paneltest::AppWindow app{false, QSize(1000, 700)};
  auto* stack = new QStackedWidget();
  auto* empty = new QWidget();
  stack->addWidget(empty);
  app.root->push(stack);
  testutil::pump(20);
  HomeImageGridParams p;
  for (int i = 0; i < 40; ++i) p.images << env.addPhoto(QStringLiteral("p%1").arg(i), QSize(30, 40));
  p.gridZoom = 3;
  auto* grid = new HomeImageGrid(p, stack);
  stack->addWidget(grid);
  grid->setParams(p);  // a second rebuild in the same turn
  EXPECT_TRUE(grid->findChildren<ImageGridItem*>().isEmpty());
  EXPECT_TRUE(grid->builtRows().isEmpty());
  ASSERT_EQ(grid->rowCount(), 14);  // the rows are known before it shows

  stack->setCurrentWidget(grid);
  const QList<int> built = grid->builtRows();
  ASSERT_FALSE(built.isEmpty());
  EXPECT_EQ(built.first(), 0);
  const QList<ImageGridItem*> cells = grid->findChildren<ImageGridItem*>();
  EXPECT_EQ(cells.size(), built.size() * grid->geometry().perRow);
  for (ImageGridItem* cell : cells) {
    EXPECT_EQ(cell->width(), int(std::lround(grid->geometry().cellWidth))) << cell->imageItem().id.toStdString();
    EXPECT_EQ(cell->framedImage()->viewportSize()->width(), cell->width());
  }
}

TEST(HomeImageGrid, RowsInViewComeAtOnceTheMarginOneATurnAndARebuildKeepsTheCells) {
  GridRig rig(90);
  const QList<ImageItem>& photos = rig.photos;
  HomeImageGridParams& p = rig.p;
  HomeImageGrid* grid = rig.grid;
  QScrollBar* bar = grid->verticalScrollBar();
  auto inView = [&](int row) {
    const QRect cell = *grid->cellRect(photos[row * grid->geometry().perRow].id);
    return cell.bottom() >= bar->value() && cell.top() <= bar->value() + grid->viewport()->height();
  };

  // A jump: the rows in view exist at once, those around them come on later turns.
  bar->setValue(bar->maximum() / 2);
  const QList<int> atOnce = grid->builtRows();
  ASSERT_FALSE(atOnce.isEmpty());
  for (int row : atOnce) EXPECT_TRUE(inView(row)) << row;
  testutil::pump(20);
  const QList<int> later = grid->builtRows();
  EXPECT_GT(later.size(), atOnce.size());
  EXPECT_TRUE(std::any_of(later.begin(), later.end(), [&](int row) { return !inView(row); }));

  // A rebuild that moves no photo keeps every cell; the changed photo reaches its cell.
  const int shown = later.first() * grid->geometry().perRow;
  ImageGridItem* cell = grid->cellFor(photos[shown].id);
  ASSERT_NE(cell, nullptr);
  p.images[shown].duplicateCount = 7;
  p.selectedImageId = photos[shown].id;
  grid->setParams(p);
  EXPECT_EQ(grid->builtRows(), later);
  EXPECT_EQ(grid->cellFor(photos[shown].id), cell);
  EXPECT_EQ(cell->imageItem().duplicateCount, 7);
  EXPECT_TRUE(cell->selectionFrame()->isVisibleTo(cell));
}
