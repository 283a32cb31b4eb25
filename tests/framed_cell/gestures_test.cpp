// Taps and edit mode on the cell: the single-tap delay, double clicks, and
// where the edit decorations go.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/shared/edit_badge.h"
#include "app/shared/interactive_framed_image.h"
#include "app/shared/straighten_bar.h"
#include "tests/framed_cell/cell_test_support.h"

using namespace celltest;

namespace {

// A short double-click interval keeps the tap delay (interval + 260 ms) short.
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
  EXPECT_EQ(InteractiveFramedImage::singleTapDelayMs(), 100 + 260);
  for (bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "edit mode" : "normal");
    CellEnv env;
    Owner owner;
    CellWindow w(cellPhoto(env, edit), owner);
    QTest::mouseClick(w.cell->box(), Qt::LeftButton, {}, {150, 200});
    pump(200);
    EXPECT_EQ(owner.taps, 0) << "a tap is only sure once no second click can follow";
    ASSERT_TRUE(testutil::waitUntil([&] { return owner.taps == 1; }, 2000));
    pump(400);
    EXPECT_EQ(owner.taps, 1);
    EXPECT_TRUE(owner.updates.isEmpty());
  }
}

TEST_F(FramedCellGestures, ASecondTapWithinTheDelayReplacesThePendingOne) {
  CellEnv env;
  Owner owner;
  CellWindow w(cellPhoto(env, false), owner);
  QTest::mouseClick(w.cell->box(), Qt::LeftButton, {}, {150, 200});
  pump(250);
  QTest::mouseClick(w.cell->box(), Qt::LeftButton, {}, {150, 200});
  pump(250);  // the first would have fired by now
  EXPECT_EQ(owner.taps, 0);
  ASSERT_TRUE(testutil::waitUntil([&] { return owner.taps == 1; }, 2000));
  pump(400);
  EXPECT_EQ(owner.taps, 1);
}

TEST_F(FramedCellGestures, DoubleClickTogglesEditModeAndNeverTaps) {
  CellEnv env;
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

  pump(InteractiveFramedImage::singleTapDelayMs() + 200);
  EXPECT_EQ(owner.taps, 0);
}

TEST_F(FramedCellGestures, StraightenBarSitsAtTheBottomAndIsEmptyWhenNarrow) {
  CellEnv env;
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
  pump(InteractiveFramedImage::singleTapDelayMs() + 100);
  EXPECT_EQ(owner.taps, 0);

  // 120 logical pixels wide leaves a bar of 108: empty, and clicks pass through.
  w.window->resize(120, 160);
  pump(30);
  EXPECT_LT(bar->width(), StraightenBar::kMinWidth);
  EXPECT_TRUE(bar->isEmpty());
  EXPECT_FALSE(bar->ruler()->isVisible());
  EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));
}
