// The photo grid cell: what it shows in each state and where its buttons go.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <optional>

#include "app/shared/duplicate_controls.h"
#include "app/features/framed_photo/image_grid_item.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/shared/edit_badge.h"
#include "app/shared/straighten_bar.h"
#include "tests/framed_cell/cell_test_support.h"

using namespace celltest;

namespace {

// Records what a cell reports: the counters hold how often a callback ran, and the lists keep the
// arguments it came with. The callbacks hold a reference to it, so a test declares it before its
// window and it outlives the cell inside.
struct Calls {
  int taps = 0, effects = 0, faces = 0, stars = 0;
  QList<int> counts;
  QList<ImageItem> updates;
};

// With withFaces false, onDetectFaces stays unset, and the cell then gives the Face button an
// empty rectangle.
ImageGridItem::Callbacks callbacks(Calls& calls, bool withFaces) {
  ImageGridItem::Callbacks c;
  c.onTap = [&calls] { ++calls.taps; };
  c.onImageUpdated = [&calls](const ImageItem& item) { calls.updates.append(item); };
  c.onDuplicateCountChanged = [&calls](int count) { calls.counts.append(count); };
  c.onEffectsPressed = [&calls](const ImageItem&) { ++calls.effects; };
  if (withFaces) c.onDetectFaces = [&calls](const ImageItem&) { ++calls.faces; };
  c.onStarToggled = [&calls](const ImageItem&) { ++calls.stars; };
  return c;
}

// Accepts null, so a part that does not exist counts as not shown. isVisible() also depends on the
// ancestors, so the window must be shown first.
bool shown(QWidget* w) { return w && w->isVisible(); }

using Action = ImageGridItem::Action;

// The actions are not widgets of their own: an empty rectangle stands for a button that is not
// offered, so the cell's visibility is checked along with it.
bool shown(ImageGridItem* cell, Action action) { return cell->isVisible() && !cell->actionRect(action).isEmpty(); }

// A click where the operator sees the button, delivered to whatever lies there.
void clickAt(QWidget& window, ImageGridItem* cell, QPoint inCell) {
  // childAt() wants window coordinates and mouseClick() wants the target's own, so the point is
  // mapped twice. childAt() skips widgets that are transparent for mouse events, as real clicks
  // do.
  const QPoint point = cell->mapTo(&window, inCell);
  QWidget* target = window.childAt(point);
  ASSERT_NE(target, nullptr);
  QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window, point));
}

}  // namespace

// Walks one cell through normal, edit, normal again and no file, so each setState() must also undo
// what the state before it hid or showed.
TEST(PhotoGridCell, EditModeShowsThePictureAlone) {
  CellEnv env;
  Calls calls;
  ImageItem item = photo("g1", writePicture(env.file("g1.png"), {300, 400}), {300, 400});
  QWidget window;
  auto* cell = new ImageGridItem(item, callbacks(calls, true), false, true, &window);
  cell->resize(300, 450);
  window.resize(300, 450);
  window.show();

  EXPECT_TRUE(shown(cell, Action::Star));
  EXPECT_TRUE(shown(cell, Action::Face));
  EXPECT_TRUE(shown(cell, Action::Effects));
  EXPECT_TRUE(shown(cell->selectionFrame()));
  EXPECT_TRUE(shown(cell->duplicateControls()));
  EXPECT_EQ(cell->framedImage()->geometry(), QRect(0, 0, 300, 400)) << "50 pixels are the copies row";

  // copyWith() gives a changed copy and leaves item out of edit mode, so the same item can restore
  // the normal state below.
  cell->setState(item.copyWith({.isEditMode = true}), false, true);
  EXPECT_FALSE(shown(cell, Action::Star));
  EXPECT_FALSE(shown(cell, Action::Face));
  EXPECT_FALSE(shown(cell, Action::Effects));
  EXPECT_FALSE(shown(cell->selectionFrame()));
  EXPECT_FALSE(shown(cell->duplicateControls()));
  // With the copies row gone, the picture takes its 50 pixels as well: 400 + 50 = 450.
  EXPECT_EQ(cell->framedImage()->geometry(), QRect(0, 0, 300, 450));

  cell->setState(item, false, true);
  EXPECT_TRUE(shown(cell, Action::Star));
  EXPECT_TRUE(shown(cell->duplicateControls()));

  // Without a file: buttons, star and frame, but no copies row.
  ImageItem noPath = item;
  noPath.path.clear();
  cell->setState(noPath, false, true);
  EXPECT_FALSE(shown(cell->duplicateControls()));
  EXPECT_TRUE(shown(cell, Action::Star));
  EXPECT_TRUE(shown(cell->selectionFrame()));
}

// The badge, the ruler and the selection frame of a cell shown without them
// appear, in place, the first time the cell needs them.
TEST(PhotoGridCell, ToolsShownLaterAppearInPlace) {
  CellEnv env;
  Calls calls;
  ImageItem item = photo("g4", writePicture(env.file("g4.png"), {300, 400}), {300, 400});
  QWidget window;
  // Neither selected nor in edit mode, so the cell starts without the three tools.
  auto* cell = new ImageGridItem(item, callbacks(calls, false), false, false, &window);
  cell->resize(300, 450);
  window.resize(300, 450);
  window.show();
  EXPECT_FALSE(shown(cell->selectionFrame()));

  cell->setState(item, false, true);
  ASSERT_TRUE(shown(cell->selectionFrame()));
  // The frame surrounds the picture only and stops above the copies row, at 400 of 450 pixels.
  EXPECT_EQ(cell->selectionFrame()->geometry(), QRect(0, 0, 300, 400));

  cell->setState(item.copyWith({.isEditMode = true}), false, false);
  // The search covers the whole tree under the cell, so a size of one also shows that no second
  // badge or bar was made.
  const auto badges = cell->findChildren<EditBadge*>();
  const auto bars = cell->findChildren<StraightenBar*>();
  ASSERT_EQ(badges.size(), 1);
  ASSERT_EQ(bars.size(), 1);
  EXPECT_TRUE(badges[0]->isVisible());
  EXPECT_TRUE(bars[0]->isVisible());
  const QWidget* box = cell->framedImage()->box();
  // The badge's corner is mapped into the box's coordinates first, because its own rectangle is
  // relative to its parent.
  EXPECT_TRUE(box->rect().contains(QRect(badges[0]->mapTo(box, QPoint()), badges[0]->size())));
  // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence the
  // extra 1.
  EXPECT_EQ(bars[0]->geometry().bottom(), box->height() - 1 - InteractiveFramedImage::kBarMargin);
}

// The row hugs the right edge in either direction; only the order of the buttons within it is
// mirrored. The picture file is never written, as the places of the buttons do not depend on it.
TEST(PhotoGridCell, ActionButtonsKeepToTheTopRightInBothDirections) {
  for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    for (bool withFaces : {true, false}) {
      SCOPED_TRACE(testing::Message() << (direction == Qt::RightToLeft ? "rtl " : "ltr ") << withFaces);
      CellEnv env;
      Calls calls;
      QWidget window;
      window.setLayoutDirection(direction);
      auto* cell = new ImageGridItem(photo("b1", env.file("b1.png"), {300, 400}), callbacks(calls, withFaces), false,
                                     false, &window);
      cell->resize(300, 450);
      window.show();
      const int size = ImageGridItem::kButtonSize;
      const Action last = Action::Effects;  // the end of the row in reading order
      const std::optional<Action> first = withFaces ? std::optional(Action::Face) : std::nullopt;
      // Left to right, Effects ends the row at the right. Right to left, Face takes that place,
      // unless there is no Face button and Effects stands alone.
      const Action rightmost = direction == Qt::LeftToRight || !first ? last : *first;
      // Margins are 8 pixels from the right and the top, so the left edge is at 292 - size.
      EXPECT_EQ(cell->actionRect(rightmost), QRect(300 - 8 - size, 8, size, size));
      if (first) {
        const Action other = rightmost == last ? *first : last;
        // One button and a gap of 4 further left: 300 - 8 - size - 4 - size, which is 288 - 2 *
        // size.
        EXPECT_EQ(cell->actionRect(other), QRect(300 - 8 - 2 * size - 4, 8, size, size));
      } else {
        EXPECT_TRUE(cell->actionRect(Action::Face).isEmpty());
      }
      // The star keeps to the left corner and is not mirrored with the layout direction.
      EXPECT_EQ(cell->actionRect(Action::Star).topLeft(), QPoint(6, 6));
    }
  }
}

TEST(PhotoGridCell, ASelectedPhotoStillTakesClicksThroughItsFrame) {
  CellEnv env;
  Calls calls;
  QWidget window;
  ImageItem item = photo("s1", writePicture(env.file("s1.png"), {300, 400}), {300, 400});
  // Starts at two copies so that one click on Plus must report three.
  item.duplicateCount = 2;
  auto* cell = new ImageGridItem(item, callbacks(calls, true), false, true, &window);
  cell->resize(300, 450);
  window.resize(300, 450);
  window.show();
  ASSERT_TRUE(cell->selectionFrame()->isVisible());

  // What lies under the pointer: the frame lets every click through, and the
  // buttons take clicks only on themselves.
  for (Action action : {Action::Star, Action::Face, Action::Effects}) {
    const QPoint center = cell->actionRect(action).center();
    // The three buttons share one widget, which has to tell from the position which one was hit.
    // The counters below show that it does.
    EXPECT_EQ(window.childAt(cell->mapTo(&window, center)), cell->actionButtons());
    clickAt(window, cell, center);
  }
  // The middle of the picture, the gap between the star and the right-hand buttons, and a spot
  // just below the star. These are looked up, not clicked.
  for (QPoint between : {QPoint(150, 200), QPoint(150, 20), QPoint(20, 50)}) {
    EXPECT_EQ(window.childAt(cell->mapTo(&window, between)), cell->framedImage()->box()) << between.x();
  }
  EXPECT_EQ(calls.stars, 1);
  EXPECT_EQ(calls.faces, 1);
  EXPECT_EQ(calls.effects, 1);
  DuplicateControls* copies = cell->duplicateControls();
  // partRect() is in the coordinates of the copies row, while clickAt() expects the cell's.
  clickAt(window, cell, copies->mapTo(cell, copies->partRect(DuplicateControls::Part::Plus).center()));
  // The callback gets the new count, not the change, and the one-element list also proves that it
  // ran once.
  EXPECT_EQ(calls.counts, QList<int>{3});
  EXPECT_EQ(calls.taps, 0);
}
