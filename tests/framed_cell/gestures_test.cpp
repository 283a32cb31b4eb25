// Taps and edit mode on the cell: the single-tap delay, double clicks, and
// where the edit decorations go.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/shared/edit_badge.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/shared/straighten_bar.h"
#include "tests/framed_cell/cell_test_support.h"
#include "tests/support/manual_clock.h"

using namespace celltest;

namespace {

// The tap delay follows the platform's double-click interval (set here so
// the delay is known); time passes by hand.
class FramedCellGestures : public ::testing::Test {
 protected:
  void SetUp() override {
    interval_ = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(100);
  }
  void TearDown() override { QApplication::setDoubleClickInterval(interval_); }

  // Press and release as the platform delivers a double click.
  static void doubleClick(QWidget* w, QPoint pos) {
    QTest::mouseClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(w, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(w, Qt::LeftButton, {}, pos);
  }

  int interval_ = 400;
};

ImageItem cellPhoto(const CellEnv& env, bool editMode) {
  ImageItem item = photo("g1", writePicture(env.file("g.png"), {300, 400}), {3000, 4000});
  item.isEditMode = editMode;
  item.editorViewportSize = QSizeF(300, 400);
  return item;
}

}  // namespace

TEST_F(FramedCellGestures, SingleClickCallsOnTapOnceAfterTheDelay) {
  const int delay = InteractiveFramedImage::singleTapDelayMs();
  EXPECT_EQ(delay, 100 + 260);
  for (bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "edit mode" : "normal");
    CellEnv env;
    const auto clock = testutil::ManualClock::installForApp();
    Owner owner;
    CellWindow w(cellPhoto(env, edit), owner);
    QTest::mouseClick(w.cell->box(), Qt::LeftButton, {}, {150, 200});
    clock->advance(delay - 1);
    EXPECT_EQ(owner.taps, 0) << "a tap is only sure once no second click can follow";
    EXPECT_TRUE(w.cell->isTapPending());
    clock->advance(1);
    EXPECT_EQ(owner.taps, 1);
    clock->advance(2 * delay);
    EXPECT_EQ(owner.taps, 1);
    EXPECT_TRUE(owner.updates.isEmpty());
  }
}

TEST_F(FramedCellGestures, ASecondTapWithinTheDelayReplacesThePendingOne) {
  const int delay = InteractiveFramedImage::singleTapDelayMs();
  CellEnv env;
  const auto clock = testutil::ManualClock::installForApp();
  Owner owner;
  CellWindow w(cellPhoto(env, false), owner);
  QTest::mouseClick(w.cell->box(), Qt::LeftButton, {}, {150, 200});
  clock->advance(delay - 100);
  QTest::mouseClick(w.cell->box(), Qt::LeftButton, {}, {150, 200});
  clock->advance(100);  // the first would have fired now
  EXPECT_EQ(owner.taps, 0);
  clock->advance(delay - 100);
  EXPECT_EQ(owner.taps, 1);
  clock->advance(2 * delay);
  EXPECT_EQ(owner.taps, 1);
}

TEST_F(FramedCellGestures, DoubleClickTogglesEditModeAndNeverTaps) {
  CellEnv env;
  const auto clock = testutil::ManualClock::installForApp();
  Owner owner;
  ImageItem item = cellPhoto(env, false);
  item.imageOffset = QPointF(12, -7);
  CellWindow w(item, owner);
  EXPECT_FALSE(w.cell->editBadge()->isVisible());
  EXPECT_FALSE(w.cell->straightenBar()->isVisible());

  doubleClick(w.cell->box(), {150, 200});
  ASSERT_EQ(owner.updates.size(), 1);
  EXPECT_TRUE(owner.updates.last().isEditMode);
  EXPECT_EQ(owner.updates.last().imageOffset, QPointF(12, -7));
  EXPECT_TRUE(w.cell->editBadge()->isVisible());
  EXPECT_TRUE(w.cell->straightenBar()->isVisible());

  // A double click on the badge (beside its button) reaches the cell too.
  doubleClick(w.cell->editBadge(), {6, 6});
  ASSERT_EQ(owner.updates.size(), 2);
  EXPECT_FALSE(owner.updates.last().isEditMode);
  EXPECT_FALSE(w.cell->editBadge()->isVisible());

  clock->advance(2 * InteractiveFramedImage::singleTapDelayMs());
  EXPECT_EQ(owner.taps, 0);
}

TEST_F(FramedCellGestures, StraightenBarSitsAtTheBottomAndIsEmptyWhenNarrow) {
  CellEnv env;
  const auto clock = testutil::ManualClock::installForApp();
  Owner owner;
  CellWindow w(cellPhoto(env, true), owner);
  StraightenBar* bar = w.cell->straightenBar();
  EXPECT_EQ(bar->geometry(), QRect(6, 400 - 6 - 26, 300 - 12, 26));
  EXPECT_FALSE(bar->isEmpty());
  EXPECT_TRUE(bar->ruler()->isVisible());

  // A drag on the ruler turns the photo; clicks on the bar never tap the cell.
  StraightenRuler* ruler = bar->ruler();
  QTest::mousePress(ruler, Qt::LeftButton, {}, {120, 10});
  QTest::mouseMove(ruler, {99, 10});
  QTest::mouseRelease(ruler, Qt::LeftButton, {}, {99, 10});
  EXPECT_DOUBLE_EQ(w.cell->imageItem().imageRotation, 3.0);
  // The angle label beside the ruler is part of the bar too: no tap, no pan.
  QTest::mousePress(bar, Qt::LeftButton, {}, {15, 13});
  QTest::mouseMove(bar, {60, 13});
  QTest::mouseRelease(bar, Qt::LeftButton, {}, {60, 13});
  EXPECT_EQ(w.cell->imageItem().imageOffset, QPointF(0, 0));
  clock->advance(2 * InteractiveFramedImage::singleTapDelayMs());
  EXPECT_EQ(owner.taps, 0);

  // 120 logical pixels wide leaves a bar of 108: empty, and clicks pass through.
  w.window->resize(120, 160);
  pump(30);
  EXPECT_LT(bar->width(), StraightenBar::kMinWidth);
  EXPECT_TRUE(bar->isEmpty());
  EXPECT_FALSE(bar->ruler()->isVisible());
  EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
}
