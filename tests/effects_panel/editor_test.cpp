// The full-screen editor: stepping through the photos, copies and exposure
// keys, and changes that show in the photo list and in a grid cell.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "app/core/services/image_manager.h"
#include "app/features/editor/fullscreen_image_editor.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/ui/effect_slider.h"
#include "app/features/effects/ui/effects_sidebar.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/shared/duplicate_controls.h"
#include "app/shared/elided_label.h"
#include "app/shared/straighten_bar.h"
#include "app/startup/vexilo_pro_app.h"
#include "tests/effects_panel/panel_test_support.h"

using namespace paneltest;

namespace {

// Averages the lightness, 0 to 255, of every second pixel in the middle half of each direction, so
// edges and borders do not count. A 240 x 320 image gives 60 x 80 = 4800 samples. An image too
// small to give a sample answers 0 instead of dividing by zero.
double meanLightness(const QImage& image) {
  double sum = 0;
  int n = 0;
  for (int y = image.height() / 4; y < image.height() * 3 / 4; y += 2)
    for (int x = image.width() / 4; x < image.width() * 3 / 4; x += 2) {
      sum += QColor(image.pixel(x, y)).lightness();
      ++n;
    }
  return n ? sum / n : 0;
}

}  // namespace

// The editor lives inside the window, so only the window is owned here; the QPointer turns null
// when the editor is deleted with it or closes itself.
class EditorTest : public ::testing::Test {
 protected:
  PanelEnv env;
  std::unique_ptr<QWidget> window;
  QPointer<FullscreenImageEditor> editor;

  void openOn(const QString& id) {
    // Assigning a new window destroys the one from an earlier call, with its editor, so a test may
    // call this in a loop. The editor is presented only after the window is sized and shown.
    window = std::make_unique<QWidget>();
    window->resize(1100, 760);
    window->show();
    editor = FullscreenImageEditor::present(window.get(), id);
    pump(10);
  }
  void TearDown() override {
    // Runs before the members are destroyed, so the window and its editor go while the services in
    // env still exist.
    window.reset();
    pump(1);
  }
  // Needs an open editor and at least one photo, since it reads the optional item without a check;
  // the empty-list test asks currentItem() directly.
  QString currentId() const { return editor->currentItem()->id; }
};

TEST_F(EditorTest, StepsThroughThePhotosWithButtonsAndArrows) {
  const ImageItem a = env.addPhoto("a", {300, 400});
  const ImageItem b = env.addPhoto("b", {400, 300});
  const ImageItem c = env.addPhoto("c", {300, 400});
  // Opening on the middle photo leaves a neighbour on both sides, so both buttons must show, and
  // index 1 reads as "2 / 3".
  openOn(b.id);
  ASSERT_EQ(currentId(), b.id);
  EXPECT_EQ(editor->positionLabel()->text(), "2 / 3");
  EXPECT_EQ(editor->titleLabel()->text(), "b");
  EXPECT_TRUE(editor->prevButton()->isVisible());
  EXPECT_TRUE(editor->nextButton()->isVisible());
  EXPECT_EQ(editor->sidebar()->config().selectedImageId, b.id);

  editor->nextButton()->click();
  EXPECT_EQ(currentId(), c.id);
  EXPECT_FALSE(editor->nextButton()->isVisible());
  // The cell and the side panel must move along with the current photo; if one stayed behind,
  // edits would go to a different photo than the one in the title.
  EXPECT_EQ(editor->cell()->imageItem().id, c.id);
  EXPECT_EQ(editor->sidebar()->config().selectedImageId, c.id);
  QTest::keyClick(editor, Qt::Key_Right);  // at the end: nothing
  EXPECT_EQ(currentId(), c.id);
  // Two steps back from the third photo reach the first, which hides the previous button.
  QTest::keyClick(editor, Qt::Key_Left);
  QTest::keyClick(editor, Qt::Key_Left);
  EXPECT_EQ(currentId(), a.id);
  EXPECT_FALSE(editor->prevButton()->isVisible());
  // Stepping stops at the first photo as it does at the last; it does not wrap around.
  QTest::keyClick(editor, Qt::Key_Left);
  EXPECT_EQ(currentId(), a.id);
  // Modifiers other than the listed ones do nothing.
  QTest::keyClick(editor, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(currentId(), a.id);
  // The panel is the single-photo panel without a full-screen button.
  EXPECT_FALSE(editor->sidebar()->fullscreenButton()->isVisible());
}

TEST_F(EditorTest, OnePhotoShowsNoNavigationAndAnUnknownIdOpensTheFirst) {
  const ImageItem a = env.addPhoto("a", {300, 400});
  // An id that is not in the list falls back to the first photo instead of the empty state.
  openOn("nobody");
  EXPECT_EQ(currentId(), a.id);
  EXPECT_FALSE(editor->positionLabel()->isVisible());
  EXPECT_FALSE(editor->prevButton()->isVisible());
  EXPECT_FALSE(editor->nextButton()->isVisible());
}

TEST_F(EditorTest, AnEmptyListShowsTheMissingText) {
  openOn("nobody");
  // With no photos there is no item at all, so the missing text takes the place of the cell and
  // the panel stays hidden.
  EXPECT_FALSE(editor->currentItem().has_value());
  EXPECT_TRUE(editor->missingLabel()->isVisible());
  EXPECT_EQ(editor->titleLabel()->text(), QString::fromUtf8("עריכת תמונה"));
  EXPECT_FALSE(editor->sidebar()->isVisible());
  // Keys that need a photo do nothing.
  QTest::keyClick(editor, Qt::Key_3);
  QTest::keyClick(editor, Qt::Key_Plus);
}

TEST_F(EditorTest, CopiesFromKeysAndTheControlReachThePhotoList) {
  const ImageItem a = env.addPhoto("a", {300, 400});
  openOn(a.id);
  QTest::keyClick(editor, Qt::Key_3);
  // The count is read from the list each time, because the local item is a copy from before the
  // key press.
  EXPECT_EQ(env.images().getImageById(a.id)->duplicateCount, 3);
  // Keypad digits arrive with their own modifier and must count as plain digits.
  QTest::keyClick(editor, Qt::Key_7, Qt::KeypadModifier);
  EXPECT_EQ(env.images().getImageById(a.id)->duplicateCount, 7);
  // 0 is allowed from the keys although the control starts at 1.
  QTest::keyClick(editor, Qt::Key_0);
  EXPECT_EQ(env.images().getImageById(a.id)->duplicateCount, 0);
  // Sets a known count of 2, so that one click on the plus part must give 3.
  QTest::keyClick(editor, Qt::Key_2);
  DuplicateControls* copies = editor->copiesControl();
  QTest::mouseClick(copies, Qt::LeftButton, {}, copies->partRect(DuplicateControls::Part::Plus).center());
  EXPECT_EQ(env.images().getImageById(a.id)->duplicateCount, 3);
  // The control has to show the count that was stored, not only send it.
  EXPECT_EQ(editor->copiesControl()->imageItem().duplicateCount, 3);
  EXPECT_EQ(editor->copiesControl()->minCount(), 1);
  EXPECT_EQ(editor->copiesControl()->objectName(), "dup_" + a.id);
}

TEST_F(EditorTest, ExposureKeysStepByFiveWithinTheRange) {
  const ImageItem a = env.addPhoto("a", {300, 400});
  // 98 is less than one step below the limit: the next key would give 103 and must stop at 100.
  env.effects().applyEffectToImage(a.id, EffectType::exposure, 98);
  openOn(a.id);
  // Reads the stored value anew on each call, so the checks see what the key wrote and not what
  // the editor shows.
  const auto exposure = [&] { return env.effects().getImageEffects(a.id).getEffect(EffectType::exposure); };
  QTest::keyClick(editor, Qt::Key_Equal);
  EXPECT_EQ(exposure(), 100);
  // Taken at the upper limit, so that a key press that changes nothing can be told from one that
  // rebuilds.
  const int rebuilds = editor->rebuildCount();
  QTest::keyClick(editor, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(exposure(), 100);
  EXPECT_EQ(editor->rebuildCount(), rebuilds);  // nothing changed, nothing rebuilt
  QTest::keyClick(editor, Qt::Key_Minus);
  EXPECT_EQ(exposure(), 95);
  // With Shift held the minus key can arrive as an underscore, and the plus sign itself often
  // needs Shift, so both must work with that modifier. The steps go 95, 90 and back to 95.
  QTest::keyClick(editor, Qt::Key_Underscore, Qt::ShiftModifier);
  EXPECT_EQ(exposure(), 90);
  QTest::keyClick(editor, Qt::Key_Plus, Qt::ShiftModifier);
  EXPECT_EQ(exposure(), 95);
  // The panel shows the new value.
  EXPECT_EQ(editor->sidebar()->effectSlider(EffectType::exposure)->value(), 95);

  // Written through the service to start exactly at the lower limit, where another step down must
  // leave -100.
  env.effects().applyEffectToImage(a.id, EffectType::exposure, -100);
  QTest::keyClick(editor, Qt::Key_Minus);
  EXPECT_EQ(exposure(), -100);
}

TEST_F(EditorTest, EffectsChangedInTheEditorShowInAGridCell) {
  const ImageItem a = env.addPhoto("a", {300, 400}, QColor(110, 110, 110));
  // A grid cell of the same photo in the window behind the editor.
  ImageItem shown = a;
  InteractiveFramedImage grid(a, [&](const ImageItem& item) { shown = item; });
  grid.resize(240, 320);
  grid.show();
  // The picture loads in its own time; measuring earlier would take the lightness of a cell
  // without its photo as the baseline.
  ASSERT_TRUE(testutil::waitUntil(
      [&] { return grid.photoContent() == InteractiveFramedImage::PhotoContent::Picture; }));
  pump(100);
  const double before = meanLightness(grid.grab().toImage());

  openOn(a.id);
  // Eight steps of 5 from 0 make the 40 checked below, enough to brighten the mid-grey photo
  // clearly.
  for (int i = 0; i < 8; ++i) QTest::keyClick(editor, Qt::Key_Equal);
  EXPECT_EQ(env.effects().getImageEffects(a.id).getEffect(EffectType::exposure), 40);
  // The cell draws the new exposure later, so the test polls it. Nothing is passed to the grid
  // directly: the change has to reach it through the services. The margin of 10 is on the 0 to 255
  // scale.
  ASSERT_TRUE(testutil::waitUntil([&] { return meanLightness(grid.grab().toImage()) > before + 10; }));
}

// What the photo leaves uncovered in its cell is paper: white, as the home
// cell and the print show it, not the dark screen behind the cell.
TEST_F(EditorTest, WhatThePhotoLeavesUncoveredIsWhite) {
  struct Case {
    const char* name;
    double scale;
    bool hole;      // the photo's centre oval is transparent
    QPointF paper;  // a point of the cell's box, (0, 0) top-left and (1, 1) bottom-right
    QPointF photo;
  };
  // At half scale the photo spans 0.25 to 0.75 of the box, so x = 0.1 is uncovered and (0.5, 0.4)
  // is covered. The oval spans the same middle range of the 400 x 300 picture, so there the centre
  // is uncovered and x = 0.1 shows the photo.
  const std::vector<Case> cases = {
      {"zoomed_out", 0.5, false, {0.1, 0.5}, {0.5, 0.4}},
      {"hole", 1.0, true, {0.5, 0.5}, {0.1, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImageItem a = env.addPhoto(c.name, {400, 300}, QColor(40, 120, 200), QSizeF(400, 300));
    if (c.hole) {
      // The hole needs an alpha channel, which ARGB32 provides.
      QImage picture = testPicture({400, 300}, QColor(40, 120, 200)).convertToFormat(QImage::Format_ARGB32);
      QPainter painter(&picture);
      // Clear makes the covered pixels fully transparent whatever the brush colour; the brush only
      // has to fill the shape.
      painter.setCompositionMode(QPainter::CompositionMode_Clear);
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::black);
      painter.drawEllipse(QRectF(100, 75, 200, 150));
      // The painter must let go of the image before it is saved.
      painter.end();
      // Replaces the photo's file before the editor opens, so the cell loads the picture with the
      // hole.
      ASSERT_TRUE(picture.save(a.path));
    }
    env.images().updateImage(a.copyWith({.imageScale = c.scale}));
    openOn(a.id);
    ASSERT_TRUE(testutil::waitUntil(
        [&] { return editor->cell()->photoContent() == InteractiveFramedImage::PhotoContent::Picture; }));
    // Faded in: the grab shows the editor as it stays.
    ASSERT_TRUE(testutil::waitUntil([&] { return editor->graphicsEffect() == nullptr; }));
    const QImage shown = editor->grab().toImage();
    QWidget* box = editor->cell()->box();
    auto colourAt = [&](QPointF p) {
      // Goes from a fraction of the box to editor coordinates. The grabbed image is in device
      // pixels, so the point is scaled by the device pixel ratio before the lookup.
      const QPoint at = box->mapTo(editor, QPoint(int(p.x() * box->width()), int(p.y() * box->height())));
      return shown.pixelColor(at * shown.devicePixelRatio());
    };
    const QColor paper = colourAt(c.paper), photo = colourAt(c.photo);
    // The darkest channel decides, so a tinted light colour does not pass as white.
    EXPECT_GE(std::min({paper.red(), paper.green(), paper.blue()}), 250) << paper.name().toStdString();
    // White has equal red and blue, so this fails if the whole cell is blank; the photo's own
    // colour has 200 blue against 40 red.
    EXPECT_GT(photo.blue(), photo.red() + 40) << "the photo is shown: " << photo.name().toStdString();
  }
}

TEST_F(EditorTest, EditModeLiftsTheCopiesOverlayAndStaysWithThePhoto) {
  const ImageItem a = env.addPhoto("a", {300, 400});
  const ImageItem b = env.addPhoto("b", {300, 400});
  openOn(a.id);
  const int bottomGap = [&] {
    QWidget* canvas = editor->copiesPill()->parentWidget();
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. In a canvas 600
    // high, a pill at y 550 and 30 high has bottom() 579 and a gap of 20.
    return canvas->height() - editor->copiesPill()->geometry().bottom() - 1;
  }();
  EXPECT_EQ(bottomGap, FullscreenImageEditor::kCopiesBottom);
  // Edit mode is set in the photo list and the editor is then rebuilt by hand, so the overlay's
  // place must come from the stored item.
  env.images().updateImage(env.images().getImageById(a.id)->copyWith({.isEditMode = true}));
  editor->rebuild();
  QWidget* canvas = editor->copiesPill()->parentWidget();
  EXPECT_EQ(canvas->height() - editor->copiesPill()->geometry().bottom() - 1,
            FullscreenImageEditor::kCopiesBottomInEditMode);
  editor->goToNext();
  // Edit mode belongs to the photo: the next one opens without it, while the first keeps its flag
  // in the list.
  EXPECT_FALSE(editor->cell()->imageItem().isEditMode);
  EXPECT_TRUE(env.images().getImageById(a.id)->isEditMode);
}

TEST_F(EditorTest, InEditModeTheCopiesOverlayLeavesTheStraightenRulerFree) {
  // A landscape cell ends higher than the canvas; a portrait one reaches its margin.
  for (QSize size : {QSize(400, 300), QSize(300, 400)}) {
    SCOPED_TRACE(size.width() > size.height() ? "landscape" : "portrait");
    ImageItem photo = env.addPhoto(QStringLiteral("p%1").arg(size.width()), size);
    env.images().updateImage(env.images().getImageById(photo.id)->copyWith({.isEditMode = true}));
    openOn(photo.id);
    pump(20);
    QWidget* ruler = editor->cell()->straightenBar();
    ASSERT_TRUE(ruler->isVisible());
    // The ruler and the overlay sit in different parents, so both are mapped to the window before
    // they are compared.
    const QRect rulerRect(ruler->mapTo(window.get(), QPoint()), ruler->size());
    QWidget* pill = editor->copiesPill();
    const QRect pillRect(pill->mapTo(window.get(), QPoint()), pill->size());
    EXPECT_FALSE(pillRect.intersects(rulerRect)) << pillRect.y() << "+" << pillRect.height() << " " << rulerRect.y();
    // Stricter than not overlapping: the overlay must end above the ruler, not beside or below it.
    EXPECT_LT(pillRect.bottom(), rulerRect.top());
  }
}

TEST_F(EditorTest, OpenCompletesWhenClosedAndReturnsToTheScreen) {
  const ImageItem a = env.addPhoto("a", {300, 400});
  AppWindow app(false, {1200, 800});
  QWidget* home = app.root->currentPage();
  bool done = false;
  // The captures live in the lambda object, not in the coroutine frame, so run has to outlive the
  // suspended coroutine; calling a temporary lambda would leave it with dead references.
  auto run = [&]() -> QCoro::Task<void> {
    co_await FullscreenImageEditor::open(home, a.id);
    done = true;
  };
  auto task = run();
  // The home page plus the editor: inside the app's root the editor opens as a page, not as a
  // layer.
  ASSERT_TRUE(testutil::waitUntil([&] { return app.root->pageCount() == 2; }));
  auto* opened = qobject_cast<FullscreenImageEditor*>(app.root->currentPage());
  ASSERT_NE(opened, nullptr);
  QTest::keyClick(opened, Qt::Key_Escape);
  // done is set only after the awaited open() returns, so it shows that closing the page resumes
  // the caller.
  ASSERT_TRUE(testutil::waitUntil([&] { return done; }));
  EXPECT_EQ(app.root->pageCount(), 1);
  EXPECT_EQ(app.root->currentPage(), home);

  // Over a plain window: a layer that goes away again; the done button closes too.
  openOn(a.id);
  // A QPointer, so the wait below can see the layer being deleted and not merely hidden.
  QPointer<FullscreenImageEditor> layer = editor;
  EXPECT_EQ(layer->parentWidget(), window.get());
  EXPECT_EQ(layer->geometry(), window->rect());
  layer->doneButton()->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return layer.isNull(); }));
}
