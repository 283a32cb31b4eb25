#include <gtest/gtest.h>

#include <QScrollBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "app/core/services/image_manager.h"
#include "app/features/framed_photo/home_image_grid.h"
#include "app/features/framed_photo/image_grid_item.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/features/home/presentation/home_control_bar.h"
#include "app/features/home/presentation/home_page_state.h"
#include "app/shared/duplicate_controls.h"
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

namespace {

// A stack showing an empty page in a 1000 x 700 window, where a grid waits hidden.
struct StackRig {
  StackRig() {
    stack->addWidget(new QWidget());
    app.root->push(stack);
    testutil::pump(20);
  }
  hometest::HomeEnv env;
  paneltest::AppWindow app{false, QSize(1000, 700)};
  QStackedWidget* stack = new QStackedWidget();
};

}  // namespace

// Made hidden in a stack with its photos: its cells are built once, at the
// size it shows at, in the turn it first shows.
TEST(HomeImageGrid, AGridMadeHiddenBuildsItsCellsOnceAtItsShownSize) {
  StackRig rig;
  hometest::HomeEnv& env = rig.env;
  QStackedWidget* stack = rig.stack;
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

// Kept hidden in a stack while there are no photos, as the home screen keeps
// it: it makes about a screenful of cells ahead, and the first photos take
// them, each cell then answering for its own photo.
TEST(HomeImageGrid, AnEmptyGridMakesCellsAheadThatServeTheFirstPhotos) {
  StackRig rig;
  hometest::HomeEnv& env = rig.env;
  QStackedWidget* stack = rig.stack;
  HomeImageGridParams p;
  p.gridZoom = 3;
  QStringList selected, counted;
  p.onSelectImage = [&](const ImageItem& photo) { selected << photo.id; };
  p.onDuplicateCountChanged = [&](const QString& id, int) { counted << id; };
  auto* grid = new HomeImageGrid(p, stack);
  stack->addWidget(grid);
  // One a turn, until there are as many as it wants.
  ASSERT_TRUE(testutil::waitUntil([&] { return grid->spareCount() > 0 && grid->spareCount() >= grid->sparesWanted(); }));
  const int spares = grid->spareCount();
  // Three portrait cells a row of about 310 x 390 (with the copies row) in 700 px: two or three rows.
  EXPECT_GE(spares, 6);
  EXPECT_LE(spares, 12);
  QList<ImageGridItem*> made = grid->findChildren<ImageGridItem*>();
  EXPECT_EQ(made.size(), spares);
  for (ImageGridItem* cell : made) EXPECT_TRUE(cell->isHidden());

  for (int i = 0; i < 40; ++i) p.images << env.addPhoto(QStringLiteral("p%1").arg(i), QSize(30, 40));
  grid->setParams(p);
  stack->setCurrentWidget(grid);
  const int shown = int(grid->builtRows().size()) * grid->geometry().perRow;
  ASSERT_LE(shown, spares);
  EXPECT_EQ(grid->spareCount(), spares - shown);
  EXPECT_EQ(grid->findChildren<ImageGridItem*>().size(), spares);  // none made in the turn it shows

  // The second and the fourth photo's cells: each reports its own photo.
  for (int i : {1, 3}) {
    ImageGridItem* cell = grid->cellFor(p.images[i].id);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->imageItem().id, p.images[i].id);
    EXPECT_EQ(cell->geometry(), *grid->cellRect(p.images[i].id));
    DuplicateControls* copies = cell->duplicateControls();
    ASSERT_NE(copies, nullptr);
    ASSERT_TRUE(copies->isVisible());
    QTest::mouseClick(copies, Qt::LeftButton, {}, copies->partRect(DuplicateControls::Part::Plus).center());
    QWidget* box = cell->framedImage()->box();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
    ASSERT_TRUE(testutil::waitUntil([&] { return selected.size() == counted.size(); }));
  }
  EXPECT_EQ(counted, (QStringList{p.images[1].id, p.images[3].id}));
  EXPECT_EQ(selected, (QStringList{p.images[1].id, p.images[3].id}));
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

namespace {

// Counts the grid's layouts: each resize that reaches it (its own, and its
// viewport's when the vertical bar comes or goes) lays it out again. Past
// kEndless in one resize the layout would go on for ever: the filter then
// eats the grid's resizes, so that the test fails instead of hanging.
class LayoutCounter : public QObject {
 public:
  static constexpr int kEndless = 40;
  explicit LayoutCounter(HomeImageGrid* grid) {
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
  }
  int layouts = 0;
  bool endless = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Resize) return false;
    if (++layouts > kEndless) endless = true;
    return endless;
  }
};

}  // namespace

// 11 photos (three rows at zoom 5) at window heights where the content fits
// the viewport only once the vertical bar has narrowed the cells, and around
// them: each resize lays the grid out at most twice, the window keeps
// answering, and the bar shows exactly when the content is taller than the
// view, never over a cell.
TEST(HomeImageGrid, AResizeLaysTheGridOutAtMostTwiceInTheBandWhereTheBarDecides) {
  struct Case {
    const char* what;
    bool english;
    int width;
    int framing = -1;  // the photo shown in framing mode (no copies row)
  };
  const Case cases[] = {
      {"Hebrew", false, 1200},
      {"English", true, 1200},
      {"the last row's photo in framing mode", false, 1200, 10},
      {"English, the control bar scrolled sideways", true, 1100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hometest::HomeEnv env;
    for (int i = 0; i < 11; ++i) {
      ImageItem photo = env.addPhoto(QStringLiteral("p%1").arg(i), QSize(30, 40));
      if (i == c.framing) env.images().updateImage(photo.copyWith({.isEditMode = true}));
    }
    hometest::HomeWindow home(c.english, {c.width, 1600});
    QWidget* window = home.app.root->window();
    HomeImageGrid* grid = home.state().grid();
    ASSERT_NE(grid, nullptr);
    // Laid out for the window's width, at the grid's whole width: no bar in a window this tall.
    ASSERT_TRUE(testutil::waitUntil([&] {
      return grid->isVisible() && grid->params().windowWidth == c.width && grid->widget()->width() == grid->width();
    }));
    // The band: viewport heights from the content's height at the narrower
    // width the bar leaves up to its height at the whole width.
    const int chrome = window->height() - grid->height();
    const int whole = grid->widget()->height();
    window->resize(c.width, 500);
    ASSERT_TRUE(testutil::waitUntil([&] { return grid->verticalScrollBar()->isVisible(); }));
    const int narrowed = grid->widget()->height();
    ASSERT_LT(narrowed, whole) << "no band to test";
    if (c.width == 1100) {
      auto* row = home.state().controlBar()->findChild<QScrollArea*>();
      ASSERT_TRUE(row && row->horizontalScrollBar()->isVisible()) << "the control bar does not scroll sideways";
    }

    QList<int> heights;
    for (int h = narrowed - 1; h <= whole + 1; ++h) heights << h + chrome;
    QList<int> down(heights.rbegin(), heights.rend());
    LayoutCounter counter(grid);
    for (const QList<int>& sweep : {heights, down}) {
      for (int height : sweep) {
        counter.layouts = 0;
        window->resize(c.width, height);
        // The window answers: its loop comes round to a timer, the resize done.
        bool answered = false;
        QTimer::singleShot(0, window, [&] { answered = true; });
        ASSERT_TRUE(testutil::waitUntil([&] { return answered && grid->height() == height - chrome; },
                                        testutil::kRealWorkMs))
            << height;
        ASSERT_FALSE(counter.endless) << "window height " << height << ": the layout goes on for ever";
        EXPECT_LE(counter.layouts, 2) << "window height " << height;
        const bool bar = grid->verticalScrollBar()->isVisible();
        EXPECT_EQ(bar, grid->widget()->height() > grid->viewport()->height()) << height;
        EXPECT_LE(grid->widget()->width(), grid->viewport()->width()) << height;
        EXPECT_EQ(grid->viewport()->width(), grid->width() - (bar ? grid->verticalScrollBar()->width() : 0)) << height;
      }
    }
  }
}
