// Placement of the canvas, divider handles and moves, the cell under a
// position, cover sizes and the order a drop fills cells in.
#include <gtest/gtest.h>

#include <cmath>

#include "app/features/collage/presentation/collage_canvas_layout.h"

namespace {

using Layout = CollageCanvasLayout;

CollageProject grid(int rows, int cols) {
  MagnetSizeModel size;
  size.widthCm = 10;
  size.heightCm = 10;
  CollageProject p = CollageProject::create("g", size, rows, cols);
  return p.copyWith({.spacing = 10, .outerMargin = 10});
}

TEST(CollageCanvasLayout, PlacesTheMagnetAspectCentredWithTheInset) {
  struct Case {
    QSizeF available;
    double w, h;
    QRectF box;
  };
  const Case cases[] = {
      {{1000, 600}, 10, 15, {300, 0, 400, 600}},  // tall magnet in wide space: full height
      {{400, 1000}, 10, 5, {0, 400, 400, 200}},   // wide magnet in tall space: full width
      {{600, 400}, 0, 15, {100, 0, 400, 400}},    // a zero side: square
      {{600, 400}, 10, -1, {100, 0, 400, 400}},
  };
  for (const Case& c : cases) {
    const Layout::Placement placed = Layout::place(c.available, c.w, c.h);
    EXPECT_EQ(placed.box, c.box) << c.w << "x" << c.h;
    EXPECT_EQ(placed.canvas, c.box.adjusted(8, 8, -8, -8));
  }
}

TEST(CollageCanvasLayout, HandlesSitOnEveryInnerBoundaryCentredOnTheNextColumn) {
  EXPECT_TRUE(Layout::handles(grid(1, 1), {400, 400}).isEmpty());
  const CollageProject p = grid(2, 3);
  // available width 400 − 20 − 20 = 360: columns of 120; rows (400 − 20 − 10) / 2 = 185.
  const QList<Layout::Handle> handles = Layout::handles(p, {400, 400});
  ASSERT_EQ(handles.size(), 3);
  EXPECT_EQ(handles[0].axis, Layout::Axis::Columns);
  EXPECT_EQ(handles[0].rect, QRectF(10 + 120 + 10 - 6, 10, 12, 370));
  EXPECT_EQ(handles[1].rect, QRectF(10 + 240 + 20 - 6, 10, 12, 370));
  EXPECT_EQ(handles[2].axis, Layout::Axis::Rows);
  EXPECT_EQ(handles[2].rect, QRectF(10, 10 + 185 + 10 - 6, 360, 12));
}

TEST(CollageCanvasLayout, HandlesLeaveOutTheMergedCellsTheyCross) {
  // 3 × 3 on 400 × 400: cells of 120 from 10, 140 and 270 on each axis; boundary strips at 134 and 264.
  struct Case {
    QList<CollageCellSpan> spans;
    QList<QRectF> rows;  // the row handles' pieces
  } cases[] = {
      // The left column merged through all rows: the row handles start at the middle column.
      {{{0, 0, 3, 1}}, {{130, 134, 240, 12}, {130, 264, 240, 12}}},
      // A 2 × 2 in the middle: the first row boundary broken around it, the second whole.
      {{{0, 1, 2, 2}}, {{10, 134, 130, 12}, {10, 264, 360, 12}}},
      // A span that merges nothing cuts nothing.
      {{{0, 0, 1, 1}}, {{10, 134, 360, 12}, {10, 264, 360, 12}}},
  };
  for (const Case& c : cases) {
    const CollageProject p = grid(3, 3).copyWith({.spans = c.spans});
    QList<QRectF> rows;
    for (const Layout::Handle& h : Layout::handles(p, {400, 400})) {
      if (h.axis == Layout::Axis::Rows) rows.append(h.rect);
    }
    EXPECT_EQ(rows, c.rows) << c.spans.front().row << "," << c.spans.front().col;
  }
  // The 2 × 2 in the middle also takes the first column boundary's upper part away.
  const CollageProject p = grid(3, 3).copyWith({.spans = QList<CollageCellSpan>{{0, 1, 2, 2}}});
  QList<QRectF> columns;
  for (const Layout::Handle& h : Layout::handles(p, {400, 400})) {
    if (h.axis == Layout::Axis::Columns) columns.append(h.rect);
  }
  EXPECT_EQ(columns, (QList<QRectF>{{134, 10, 12, 360}, {264, 260, 12, 110}}));
}

TEST(CollageCanvasLayout, DividerMovesStayWithinLimitsAndKeepTheirSum) {
  struct Case {
    QList<double> fractions;
    int index;
    double delta, length;
    QList<double> expected;
  };
  const Case cases[] = {
      {{0.25, 0.25, 0.5}, 1, 10, 100, {0.35, 0.15, 0.5}},     // plain move, the third untouched
      {{0.25, 0.25, 0.5}, 1, 100, 100, {0.43, 0.07, 0.5}},    // b floors at 0.07, a takes the rest
      {{0.25, 0.25, 0.5}, 2, -100, 100, {0.25, 0.07, 0.68}},  // a floors, b takes the rest
      {{0.9, 0.9}, 1, 50, 100, {1.0, 0.4}},                   // the ceiling keeps a from taking the rest
  };
  for (const Case& c : cases) {
    const std::optional<QList<double>> moved = Layout::dragDivider(c.fractions, c.index, c.delta, c.length);
    ASSERT_TRUE(moved.has_value());
    ASSERT_EQ(moved->size(), c.expected.size());
    for (qsizetype i = 0; i < moved->size(); ++i) EXPECT_NEAR((*moved)[i], c.expected[i], 1e-9) << i;
  }
}

TEST(CollageCanvasLayout, DividerMovesWithoutRoomOrBoundaryChangeNothing) {
  EXPECT_FALSE(Layout::dragDivider({1.0}, 1, 10, 100));
  EXPECT_FALSE(Layout::dragDivider({0.5, 0.5}, 0, 10, 100));
  EXPECT_FALSE(Layout::dragDivider({0.5, 0.5}, 2, 10, 100));
  EXPECT_FALSE(Layout::dragDivider({0.5, 0.5}, 1, 10, 0));  // no room: no NaN stored
  EXPECT_FALSE(Layout::dragDivider({0.5, 0.5}, 1, 10, -5));
}

TEST(CollageCanvasLayout, NearestCellFindsTheCellTheSpacingOrTheMaster) {
  // 2 × 2 on 400 × 400: cells [10, 195) and [205, 390) on each axis.
  CollageProject p = grid(2, 2);
  struct Case {
    QPointF at;
    CollageCell cell;
  };
  const Case cases[] = {
      {{100, 100}, {0, 0}}, {{300, 100}, {0, 1}}, {{300, 300}, {1, 1}},
      {{200, 100}, {0, 0}},  // in the spacing, equally far: the first wins
      {{203, 300}, {1, 1}},  // in the spacing, nearer the right
      {{395, 5}, {0, 1}},    // in the margin
      {{-50, 900}, {1, 0}},  // outside
  };
  for (const Case& c : cases) EXPECT_EQ(Layout::nearestCell(p, c.at, {400, 400}), c.cell) << c.at.x() << "," << c.at.y();
  p = p.copyWith({.spans = QList<CollageCellSpan>{{0, 0, 2, 1}}});
  EXPECT_EQ(Layout::nearestCell(p, {100, 300}, {400, 400}), (CollageCell{0, 0}));
}

TEST(CollageCanvasLayout, FittedSizeCoversTheBoxAtThePhotoAspect) {
  EXPECT_EQ(Layout::fittedSize(400, 300, 200, 100), QSizeF(200, 150));
  EXPECT_EQ(Layout::fittedSize(100, 400, 200, 100), QSizeF(200, 800));
  EXPECT_EQ(Layout::fittedSize(0, 300, 200, 100), QSizeF(200, 100));
}

TEST(CollageCanvasLayout, DropCandidatesRunOnFromTheTargetAndWrap) {
  const QList<CollageCell> order = Layout::dropCandidates(grid(2, 2), {0, 1});
  EXPECT_EQ(order, (QList<CollageCell>{{1, 0}, {1, 1}, {0, 0}}));
}

}  // namespace
