// The eleven layout presets: applying them, their pictures and the dialog.
#include <QAbstractButton>
#include <QPushButton>
#include <QTest>

#include "app/core/localization/tr.h"
#include "app/features/collage/models/collage_geometry.h"
#include "app/features/collage/models/collage_layout_preset.h"
#include "app/features/collage/presentation/collage_layout_presets_dialog.h"
#include "app/features/collage/services/collage_service.h"
#include "tests/collage_panels/collage_panels_support.h"

namespace {

// Photo places per preset, in table order.
const int kPlaces[] = {4, 9, 9, 7, 4, 4, 5, 9, 3, 3, 6};

class LayoutPresetsTest : public CollagePanelsTest {
 protected:
  // A 3 × 3 collage with a photo in every cell.
  void fillThreeByThree() {
    service_.createNewProject("c", {"s", "s", 10, 15, false}, 3, 3);
    CollageProject project = *service_.currentProject();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) project = project.addPhoto(r, c, QString("/p/%1%2.jpg").arg(r).arg(c), 100, 100);
    service_.updateProject(project);
  }
  CollageService service_;
};

TEST_F(LayoutPresetsTest, EachPresetKeepsThePhotosOnItsPlacesAndDropsTheCovered) {
  const QList<CollageLayoutPreset>& presets = CollageLayoutPreset::all();
  ASSERT_EQ(presets.size(), 11);
  for (int i = 0; i < presets.size(); ++i) {
    const CollageLayoutPreset& preset = presets[i];
    SCOPED_TRACE(preset.name.toStdString());
    fillThreeByThree();
    const CollageProject before = *service_.currentProject();
    const int left = service_.applyLayoutPreset(preset);
    const CollageProject& after = *service_.currentProject();
    EXPECT_EQ(left, before.filledCells() - after.filledCells());

    EXPECT_EQ(after.gridRows, preset.rows);
    EXPECT_EQ(after.gridCols, preset.cols);
    EXPECT_EQ(after.spans, preset.spans);
    EXPECT_EQ(after.rowFractions, preset.rowFractions.value_or(CollageProject::equalFractions(preset.rows)));
    EXPECT_EQ(CollageGeometry::photoPlaces(after).size(), kPlaces[i]);
    for (const CollagePhotoItem& photo : before.photoItems) {
      const bool place = after.isInGrid(photo.row, photo.col) && !after.isCovered(photo.row, photo.col);
      EXPECT_EQ(after.hasPhotoAt(photo.row, photo.col), place) << photo.row << "," << photo.col;
      if (place) {
        EXPECT_EQ(after.getPhotoAt(photo.row, photo.col).id, photo.id);
      }
    }
  }
}

TEST(LayoutPresetThumbnails, BlocksFillTheInnerAreaWithoutOverlap) {
  const QRectF inner(3, 3, 98, 78);
  const QList<CollageLayoutPreset>& presets = CollageLayoutPreset::all();
  for (int i = 0; i < presets.size(); ++i) {
    const CollageLayoutPreset& preset = presets[i];
    SCOPED_TRACE(preset.name.toStdString());
    const QList<QRectF> blocks = preset.thumbnailBlocks();
    EXPECT_EQ(blocks.size(), kPlaces[i]);
    if (preset.spans.isEmpty()) {
      EXPECT_EQ(blocks.size(), preset.rows * preset.cols);
    }
    QRectF bounds;
    for (const QRectF& block : blocks) {
      EXPECT_GE(block.left(), 3 - 1e-9);
      EXPECT_GE(block.top(), 3 - 1e-9);
      EXPECT_LE(block.right(), 101 + 1e-9);
      EXPECT_LE(block.bottom(), 81 + 1e-9);
      for (const QRectF& other : blocks) {
        if (&other != &block) {
          EXPECT_FALSE(block.intersects(other));
        }
      }
      bounds = bounds.isNull() ? block : bounds.united(block);
    }
    EXPECT_NEAR(bounds.left(), inner.left(), 1e-9);
    EXPECT_NEAR(bounds.top(), inner.top(), 1e-9);
    EXPECT_NEAR(bounds.right(), inner.right(), 1e-9);
    EXPECT_NEAR(bounds.bottom(), inner.bottom(), 1e-9);
  }
  // Preset 3: one block through the four rows of the middle column, four on each side.
  const QList<QRectF> central = CollageLayoutPreset::all()[2].thumbnailBlocks();
  ASSERT_EQ(central.size(), 9);
  EXPECT_EQ(central[1].top(), 3);
  EXPECT_NEAR(central[1].bottom(), 81, 1e-9);
  EXPECT_NEAR(central[1].width(), (98 - 6) * 0.5, 1e-9);
  // Preset 7: one block across the top row, four below.
  const QList<QRectF> strip = CollageLayoutPreset::all()[6].thumbnailBlocks();
  ASSERT_EQ(strip.size(), 5);
  EXPECT_EQ(strip[0].left(), 3);
  EXPECT_NEAR(strip[0].right(), 101, 1e-9);
  EXPECT_NEAR(strip[0].height(), (78 - 3) * 0.5, 1e-9);
}

TEST_F(LayoutPresetsTest, ClosingLeavesTheProjectAndATapAppliesAndCloses) {
  fillThreeByThree();
  showBeside(new QWidget());
  const CollageProject before = *service_.currentProject();
  for (const bool byButton : {true, false}) {
    QPointer<CollageLayoutPresetsDialog> dialog = CollageLayoutPresetsDialog::open(root(), service_);
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->closeButton()->text(), loc::tr("סגור"));
    if (byButton) {
      dialog->closeButton()->click();
    } else {
      QTest::keyClick(dialog, Qt::Key_Escape);
    }
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog.isNull(); }));
    EXPECT_EQ(*service_.currentProject(), before);
  }

  QPointer<CollageLayoutPresetsDialog> dialog = CollageLayoutPresetsDialog::open(root(), service_);
  ASSERT_EQ(dialog->tiles().size(), 11);
  EXPECT_EQ(dialog->tiles()[6]->text(), loc::tr("פס עליון + 4 למטה"));
  dialog->tiles()[6]->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return dialog.isNull(); }));
  EXPECT_EQ(service_.currentProject()->gridCols, 4);
  EXPECT_EQ(service_.currentProject()->spans, CollageLayoutPreset::all()[6].spans);
}

TEST_F(LayoutPresetsTest, ATapTellsHowManyPhotosLeftTheCollage) {
  struct Case {
    int preset;  // index in the table
    const char* message;
  } cases[] = {
      {5, "3 photos left the collage: the new layout has no place for them"},  // large left, strip right
      {4, "2 photos left the collage: the new layout has no place for them"},  // large on top, strip below
      {2, "1 photo left the collage: the new layout has no place for it"},     // large central photo
      {1, ""},                                                                 // 3 × 3 holds all six
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    // The full 2 × 3 collage the operator starts from.
    service_.createNewProject("c", {"s", "s", 10, 15, false}, 2, 3);
    CollageProject project = *service_.currentProject();
    for (int r = 0; r < 2; ++r)
      for (int col = 0; col < 3; ++col) project = project.addPhoto(r, col, QString("/p/%1%2.jpg").arg(r).arg(col), 100, 100);
    service_.updateProject(project);
    showBeside(new QWidget(), true);
    QPointer<CollageLayoutPresetsDialog> dialog = CollageLayoutPresetsDialog::open(root(), service_);
    dialog->tiles()[c.preset]->click();
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog.isNull(); }));
    EXPECT_EQ(messageText(), QString::fromUtf8(c.message));
    closeWindow();
  }
}

TEST_F(LayoutPresetsTest, Screenshots) {
  fillThreeByThree();
  for (const bool english : {false, true}) {
    showBeside(new QWidget(), english);
    QPointer<CollageLayoutPresetsDialog> dialog = CollageLayoutPresetsDialog::open(root(), service_);
    ASSERT_TRUE(testutil::waitUntil([&] { return dialog->isVisible(); }));
    testutil::saveScreenshot(dialog, english ? "collage_layout_presets_en" : "collage_layout_presets_he");
    dialog->reject();
    closeWindow();
  }
}

}  // namespace
