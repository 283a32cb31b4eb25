/*
 * Checks how the home screen's control bar reacts to new parameters: its reset button, its starred
 * label and the frame chips in its scrolling row. The tests build a bar from params(), change it
 * through setParams() and read it back through accessors such as rowItems(). The bar takes over
 * the chips it is given, so a test may use a chip pointer only while that chip is still in the
 * row; QPointer tells when one is gone.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include "app/features/home/presentation/frame_type_chip.h"
#include "app/features/home/presentation/home_control_bar.h"
#include "tests/effects_panel/panel_test_support.h"

namespace {

HomeControlBarParams params(bool hasImages, int starred, QList<QWidget*> chips = {}) {
  HomeControlBarParams p;
  p.frameTypeButtons = std::move(chips);
  p.hasImages = hasImages;
  p.starredCount = starred;
  p.magnetSizeLabel = QStringLiteral("7.5x10");
  p.onResetCopies = [] {};
  return p;
}

// The chips the home screen makes on every refresh, the portrait one selected or not.
QList<QWidget*> frameChips(bool portraitSelected) {
  QList<QWidget*> chips;
  // The order fixes the indexes the tests rely on: None is at 0 and Portrait at 2.
  for (FrameType type : {FrameType::None, FrameType::Landscape, FrameType::Portrait, FrameType::Polaroid})
    chips << new FrameTypeChip(type, portraitSelected && type == FrameType::Portrait, false, {}, {});
  return chips;
}

}  // namespace

TEST(HomeControlBar, ResetCopiesNeedsPhotos) {
  paneltest::PanelEnv env;
  int resets = 0;
  HomeControlBarParams p = params(false, 0);
  p.onResetCopies = [&] { ++resets; };
  HomeControlBar bar(p);
  EXPECT_FALSE(bar.resetCopiesButton()->isEnabled());
  const QColor disabledColour = bar.resetCopiesIconColor();
  // click() on a disabled QPushButton emits nothing, so the count stays 0 even though a callback
  // is set.
  bar.resetCopiesButton()->click();
  EXPECT_EQ(resets, 0);

  p.hasImages = true;
  bar.setParams(p);
  EXPECT_TRUE(bar.resetCopiesButton()->isEnabled());
  EXPECT_NE(bar.resetCopiesIconColor(), disabledColour);
  bar.resetCopiesButton()->click();
  EXPECT_EQ(resets, 1);
}

TEST(HomeControlBar, StarredLabelShowsTheCountFromOne) {
  paneltest::PanelEnv env;
  HomeControlBar bar(params(true, 0));
  EXPECT_EQ(bar.starredButton()->text(), QStringLiteral("הגדלות"));
  bar.setParams(params(true, 12));
  EXPECT_EQ(bar.starredButton()->text(), QStringLiteral("הגדלות (12)"));
  AppLocale::setEnglish(true);
  bar.setParams(params(true, 12));
  EXPECT_EQ(bar.starredButton()->text(), QStringLiteral("Enlargements (12)"));
}

TEST(HomeControlBar, FrameChipsSitBetweenTheSeparatorsAfterTheirLabel) {
  paneltest::PanelEnv env;
  HomeControlBar empty(params(true, 0));
  QList<QWidget*> items = empty.rowItems();
  const int label = items.indexOf(empty.framesLabel());
  // This also stops on -1, which indexOf() returns for a missing label, so label - 1 below is a
  // valid index.
  ASSERT_GT(label, 0);
  EXPECT_EQ(items[label - 1]->objectName(), QStringLiteral("separator"));
  EXPECT_EQ(items[label + 1]->objectName(), QStringLiteral("separator"));

  auto* a = new QPushButton(QStringLiteral("a"));
  auto* b = new QPushButton(QStringLiteral("b"));
  HomeControlBar chips(params(true, 0, {a, b}));
  items = chips.rowItems();
  const int at = items.indexOf(chips.framesLabel());
  EXPECT_EQ(items[at + 1], a);
  EXPECT_EQ(items[at + 2], b);
  EXPECT_EQ(items[at + 3]->objectName(), QStringLiteral("separator"));

  // Chips a new set no longer lists are deleted; a kept chip survives rebuilds.
  QPointer<QPushButton> gone(a);
  chips.setParams(params(true, 0, {b}));
  // No events are pumped after setParams(), so the chip must be deleted within the call; a pending
  // deleteLater() would still leave the pointer set.
  EXPECT_TRUE(gone.isNull());
  AppLocale::setEnglish(true);
  QEvent change(QEvent::LanguageChange);
  QApplication::sendEvent(&chips, &change);
  testutil::pump(20);
  EXPECT_TRUE(chips.rowItems().contains(b));
  EXPECT_EQ(chips.starredButton()->text(), QStringLiteral("Enlargements"));
}

TEST(HomeControlBar, LikeChipsKeepTheShownOnesAndNewChipsCountForTheHeightAtOnce) {
  paneltest::PanelEnv env;
  HomeControlBar bar(params(true, 0));
  // Wide enough for the row without chips, too narrow with them.
  const int bare = bar.findChild<QScrollArea*>()->widget()->sizeHint().width();
  // The slack is 20 pixels: the bare row fits, but the four chips need more than that.
  bar.resize(bare + 20, bar.height());
  bar.show();
  testutil::pump(20);
  const int fitting = bar.height();

  const QList<QWidget*> shown = frameChips(false);
  bar.setParams(params(true, 0, shown));
  // Read without pumping events, so setParams() itself must have settled the new height.
  EXPECT_GT(bar.height(), fitting);  // room for the row's scroll bar
  const int scrolling = bar.height();

  // A fresh set showing the same: the shown chips stay, the fresh ones go.
  QList<QPointer<QWidget>> fresh;
  const QList<QWidget*> like = frameChips(false);
  // Watched before the bar gets them, because the raw pointers in `like` dangle once it deletes
  // the chips.
  for (QWidget* chip : like) fresh << chip;
  bar.setParams(params(true, 0, like));
  for (const QPointer<QWidget>& chip : fresh) EXPECT_TRUE(chip.isNull());
  for (QWidget* chip : shown) EXPECT_TRUE(bar.rowItems().contains(chip));
  EXPECT_EQ(bar.height(), scrolling);

  // Another selection: the new set replaces the shown one, in its place.
  QPointer<QWidget> old(shown[0]);
  const QList<QWidget*> selected = frameChips(true);
  bar.setParams(params(true, 0, selected));
  // The None chip is built with the same arguments in both sets and is still replaced: one
  // differing chip, here Portrait, swaps the whole set.
  EXPECT_TRUE(old.isNull());
  const QList<QWidget*> items = bar.rowItems();
  const int at = items.indexOf(bar.framesLabel());
  for (int i = 0; i < selected.size(); ++i) EXPECT_EQ(items[at + 1 + i], selected[i]);
  // A child added to a window already on screen stays hidden until it is shown, so being in the
  // row is not enough.
  EXPECT_TRUE(static_cast<FrameTypeChip*>(selected[2])->isVisible());
}
