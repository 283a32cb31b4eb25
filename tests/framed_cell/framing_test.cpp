// Framing through the cell: clamps, zoom, rotation, crop lock and the viewport
// rebase, driven the way the operator drives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "app/core/services/service_locator.h"
#include "app/features/effects/rendering/print_canvas_composer.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/shared/edit_badge.h"
#include "app/shared/straighten_bar.h"
#include "tests/framed_cell/cell_test_support.h"

using namespace celltest;

namespace {

// A 4000 x 3000 photo in a 300 x 400 portrait cell (the worked example).
ImageItem examplePhoto(const CellEnv& env, bool editMode = true, bool cropLocked = false) {
  // The file is a tenth of the stated size in each direction, which keeps it quick to write and
  // decode; the shape, 4 : 3, is the same.
  ImageItem item = photo("p1", writePicture(env.file("wide.png"), {400, 300}), {4000, 3000});
  item.isEditMode = editMode;
  item.cropLocked = cropLocked;
  return item;
}

void drag(QWidget* box, QPoint from, QPoint to, int steps = 4) {
  QTest::mousePress(box, Qt::LeftButton, {}, from);
  // Each point is worked out from the start, so rounding does not add up and the last move lands
  // exactly on `to`.
  for (int i = 1; i <= steps; ++i) QTest::mouseMove(box, from + (to - from) * i / steps);
  QTest::mouseRelease(box, Qt::LeftButton, {}, to);
}

bool sendWheel(QWidget* box, int angleY) {
  const QPointF pos(box->width() / 2.0, box->height() / 2.0);
  QWheelEvent event(pos, box->mapToGlobal(pos), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  // Cleared before sending, so that a true result means the wheel was accepted on delivery.
  event.setAccepted(false);
  QApplication::sendEvent(box, &event);
  return event.isAccepted();
}

// Red grows to the right and green downward, so any shift of the photo shows everywhere.
QString writeRamp(const QString& path, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y) {
    // Over 800 pixels red climbs from 0 to 254, about one step every three pixels, and blue stays
    // fixed, which is why meanDifference leaves it out.
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(255 * x / size.width(), 255 * y / size.height(), 128));
  }
  image.save(path);
  return path;
}

// The mean difference of two pictures of one size over their red and green, `inset` pixels in from the edges.
double meanDifference(const QImage& a, const QImage& b, int inset) {
  // Both loops run over the size of `a`, so `b` must be no smaller; the caller checks that the
  // sizes match first.
  double sum = 0;
  int n = 0;
  for (int y = inset; y < a.height() - inset; ++y) {
    for (int x = inset; x < a.width() - inset; ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q));
      n += 2;
    }
  }
  // With nothing left inside the inset the answer is the largest possible difference, so an empty
  // comparison cannot pass an upper bound.
  return n ? sum / n : 255;
}

}  // namespace

TEST(FramedCellFraming, FirstLayoutWritesOnlyTheViewportSize) {
  // The order of declaration matters: the window is destroyed first, while the owner its callbacks
  // point to and the services' folder still exist.
  CellEnv env;
  Owner owner;
  CellWindow w(examplePhoto(env, false), owner);
  ASSERT_EQ(w.cell->viewportSize(), QSizeF(300, 400));
  ASSERT_EQ(owner.updates.size(), 1);
  const ImageItem& written = owner.updates.last();
  EXPECT_EQ(written.editorViewportSize, QSizeF(300, 400));
  // With the viewport size blanked on both sides, a change to any other compared field makes the
  // two items differ.
  EXPECT_EQ(written.copyWith({.editorViewportSize = QSizeF()}),
            examplePhoto(env, false).copyWith({.editorViewportSize = QSizeF()}));
}

TEST(FramedCellFraming, DragMovesByThePointerAndClampsToTheWorkedExample) {
  struct Case {
    bool locked;
    QPointF far;  // the clamped offset after a long drag to the bottom right
  };
  // At scale 1 the photo covers the 300 x 400 cell as 533.33 x 400. Crop-locked, it may move only
  // by its overhang: (533.33 - 300) / 2 = 116.667 across and 0 down. Free, the limits match a
  // photo that may leave the cell until a fifth of the cell's width or height is still covered:
  // 266.667 + 150 - 60 = 356.667 and 200 + 200 - 80 = 320.
  for (const Case& c : {Case{false, {356.667, 320.0}}, Case{true, {116.667, 0.0}}}) {
    SCOPED_TRACE(c.locked ? "crop-locked" : "free");
    CellEnv env;
    Owner owner;
    CellWindow w(examplePhoto(env, true, c.locked), owner);
    QWidget* box = w.cell->box();

    drag(box, {100, 100}, {130, 100});
    EXPECT_EQ(w.cell->imageItem().imageOffset, QPointF(30, 0));
    EXPECT_EQ(w.cell->imageItem().editorViewportSize, QSizeF(300, 400));

    // In the free case the first drag of (260, 360) takes x from 30 to 290, still short of
    // 356.667, so a second is needed to reach the limit. The third checks that pushing on against
    // it changes nothing.
    drag(box, {20, 20}, {280, 380}, 10);
    drag(box, {20, 20}, {280, 380}, 10);
    drag(box, {20, 20}, {280, 380}, 10);
    const QPointF o = w.cell->imageItem().imageOffset;
    EXPECT_NEAR(o.x(), c.far.x(), 1e-3);
    EXPECT_NEAR(o.y(), c.far.y(), 1e-9);
    // What is drawn must use the same offset as what is stored, or the photo would jump when the
    // item is next loaded.
    EXPECT_EQ(w.cell->placement().offset, o);
  }
}

TEST(FramedCellFraming, OutsideEditModeGesturesWriteNothing) {
  CellEnv env;
  Owner owner;
  CellWindow w(examplePhoto(env, false), owner);
  // The viewport write of the first layout is already in the list, so the test compares with this
  // count and not with zero.
  const int before = owner.updates.size();
  drag(w.cell->box(), {50, 50}, {150, 150});
  EXPECT_FALSE(sendWheel(w.cell->box(), -120)) << "the wheel must reach the scroll view around the cell";
  EXPECT_EQ(owner.updates.size(), before);
  EXPECT_EQ(w.cell->imageItem().imageOffset, QPointF(0, 0));
}

TEST(FramedCellFraming, WheelStepScalesByTheFactor) {
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "crop-locked" : "free");
    CellEnv env;
    Owner owner;
    CellWindow w(examplePhoto(env, true, locked), owner);
    const int before = owner.updates.size();
    // One notch down: dy = 100, e^(-0.05).
    EXPECT_TRUE(sendWheel(w.cell->box(), -120));
    ASSERT_EQ(owner.updates.size(), before + 1) << "a wheel step writes even when nothing visible changes";
    // e^(-0.05) is about 0.951. The free cell stores it, while the locked one may not go below 1.0
    // and stores 1.0 again.
    EXPECT_NEAR(w.cell->imageItem().imageScale, locked ? 1.0 : std::exp(-0.05), 1e-12);
    // One notch up from there.
    EXPECT_TRUE(sendWheel(w.cell->box(), 120));
    // The second notch multiplies the stored, clamped scale: locked, 1.0 becomes 1.0513; free,
    // 0.951 comes back to 1.0.
    EXPECT_NEAR(w.cell->imageItem().imageScale, locked ? std::exp(0.05) : 1.0, 1e-12);
  }
}

TEST(FramedCellFraming, PinchScalesFromTheGestureStart) {
  CellEnv env;
  Owner owner;
  CellWindow w(examplePhoto(env, true), owner);
  QWidget* box = w.cell->box();
  auto send = [&](Qt::NativeGestureType type, double value) {
    const QPointF pos(150, 200);
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, pos, pos, box->mapToGlobal(pos),
                              value, QPointF());
    QApplication::sendEvent(box, &event);
  };
  send(Qt::BeginNativeGesture, 0);
  // The event carries an increment, so 0.5 means a factor of 1.5. The factors multiply within one
  // gesture: the next event makes it 1.5 x (1 + 4) = 7.5.
  send(Qt::ZoomNativeGesture, 0.5);
  EXPECT_DOUBLE_EQ(w.cell->imageItem().imageScale, 1.5);
  send(Qt::ZoomNativeGesture, 4.0);  // 7.5 times the start: clamped to 3
  EXPECT_DOUBLE_EQ(w.cell->imageItem().imageScale, 3.0);
  send(Qt::EndNativeGesture, 0);
}

TEST(FramedCellFraming, StoredScaleOutsideTheRangeShowsClampedAndStaysStored) {
  for (bool locked : {false, true}) {
    CellEnv env;
    Owner owner;
    ImageItem item = examplePhoto(env, false, false);
    item.imageScale = 0.3;
    item.cropLocked = locked;
    // Already the size of the window, so the first layout has nothing to write and the stored
    // scale is seen as it was given.
    item.editorViewportSize = QSizeF(300, 400);
    CellWindow w(item, owner);
    EXPECT_EQ(w.cell->placement().scale, locked ? 1.0 : 0.5);
    EXPECT_EQ(w.cell->imageItem().imageScale, 0.3);
    EXPECT_EQ(w.cell->effectiveMinScale(), locked ? 1.0 : 0.5);
  }
}

TEST(FramedCellFraming, CropLockOnReclampsOnlyWhenNeeded) {
  struct Case {
    double scale;
    QPointF offset;
    bool writes;
    double writtenScale;
  };
  // In the second case the photo is 640 x 480 at scale 1.2, so the locked clamp is (170, 40) and
  // the offset (10, 0) lies well inside it. In the first, the scale goes up to 1.0 and the offset
  // (200, 50) is cut to (116.667, 0).
  const Case cases[] = {
      {0.7, {200, 50}, true, 1.0},     // below the locked minimum
      {1.2, {10, 0}, false, 1.2},      // inside the locked range already
      {1.0, {100, 10}, true, 1.0},     // scale fine, offset beyond the locked clamp (116.7, 0)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    CellEnv env;
    Owner owner;
    ImageItem item = examplePhoto(env, false, false);
    item.imageScale = c.scale;
    item.imageOffset = c.offset;
    item.editorViewportSize = QSizeF(300, 400);
    CellWindow w(item, owner);
    ASSERT_TRUE(owner.updates.isEmpty());

    // The lock arrives from outside, as when a screen rebuilds the cell, and not through a gesture
    // in the cell.
    w.cell->setImageItem(item.copyWith({.cropLocked = true}));
    pump(20);  // the check runs after the current frame
    ASSERT_EQ(owner.updates.size(), c.writes ? 1 : 0);
    if (c.writes) {
      const ImageItem& written = owner.updates.last();
      EXPECT_EQ(written.imageScale, c.writtenScale);
      // Clamped at the scale that was written, not at the one the case began with: the range
      // depends on the scale, so the scale has to be settled first.
      const QPointF expected =
          framing::clampOffset(c.offset, c.writtenScale, QSizeF(300, 400), QSizeF(4000, 3000), true);
      EXPECT_EQ(written.imageOffset, expected);
    }

    // Switching the lock off again changes nothing.
    const int before = owner.updates.size();
    // Built from the cell's current item, so the lock is the only difference; going back to `item`
    // would also bring back the old framing.
    w.cell->setImageItem(w.cell->imageItem().copyWith({.cropLocked = false}));
    pump(20);
    EXPECT_EQ(owner.updates.size(), before);
  }
}

TEST(FramedCellFraming, ViewportRebaseFollowsThePhotoArea) {
  struct Case {
    QSize to;
    double stroke;
    QPointF expected;
  };
  // In the stroke case the band takes 12 pixels off each side length at 300 x 400 and 24 at 600 x
  // 800. The photo area thus grows by 576 / 288 = 2 and 776 / 388 = 2, and the offset becomes (20,
  // -10) as it does without a stroke.
  const Case cases[] = {
      {{600, 800}, 0, {20, -10}},                                                      // doubled
      {{300, 400}, 0, {10, -5}},                                                       // same size: untouched
      {{600, 800}, 0.2, {10 * (600 - 24) / (300.0 - 12), -5 * (800 - 24) / (400.0 - 12)}},  // external stroke
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stroke);
    CellEnv env;
    // Applied to the id that examplePhoto gives, and before the window exists, so the stroke is
    // there from the first layout on.
    if (c.stroke > 0) ServiceLocator::get<EffectsManager>().applyEffectToImage("p1", EffectType::stroke, c.stroke);
    Owner owner;
    ImageItem item = examplePhoto(env, false);
    item.imageOffset = QPointF(10, -5);
    item.editorViewportSize = QSizeF(300, 400);
    CellWindow w(item, owner);
    const int before = owner.updates.size();
    w.window->resize(c.to);
    pump(30);
    EXPECT_EQ(w.cell->imageItem().imageOffset, c.expected);
    EXPECT_EQ(w.cell->imageItem().editorViewportSize, QSizeF(c.to));
    // A resize costs exactly one write, with offset and viewport together; an unchanged size costs
    // none.
    EXPECT_EQ(owner.updates.size(), before + (c.to == QSize(300, 400) ? 0 : 1));
  }
}

TEST(FramedCellFraming, FramingWrittenAtAnotherSizeIsRebasedWithoutALayout) {
  // The home cell keeps its size while the full-screen editor frames its photo
  // in a cell three times as large.
  CellEnv env;
  Owner owner;
  const QString path = writeRamp(env.file("ramp.png"), {800, 600});
  ImageItem item = photo("p1", path, {800, 600}, ImageOrientation::Landscape);
  item.imageScale = 1.5;  // zoomed, so the rebased pan still covers the cell
  item.editorViewportSize = QSizeF(300, 225);
  CellWindow w(item, owner, {300, 225});
  ASSERT_EQ(w.cell->viewportSize(), QSizeF(300, 225));
  ASSERT_TRUE(owner.updates.isEmpty());

  const ImageItem edited = item.copyWith({.editorViewportSize = QSizeF(900, 675), .imageOffset = QPointF(90, 60)});
  // The box keeps its size, so no resize event will come. The cell has to notice that the item's
  // viewport, 900 x 675, is three times its own and divide the offset (90, 60) by 3.
  w.cell->setImageItem(edited);
  pump(30);
  ASSERT_EQ(owner.updates.size(), 1);
  EXPECT_EQ(owner.updates.last().imageOffset, QPointF(30, 20));
  EXPECT_EQ(owner.updates.last().editorViewportSize, QSizeF(300, 225));
  EXPECT_EQ(w.cell->placement().offset, QPointF(30, 20));

  // The cell shows the crop the paper has for the editor's framing.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The print gets the editor's own viewport and offset, not the rebased ones, so it is an
  // independent reference. Its output has the box's size, which lets the two be compared pixel by
  // pixel.
  CellComposeRequest print;
  print.cellWidth = 300;
  print.cellHeight = 225;
  // The highest quality keeps compression losses from adding to the measured difference.
  print.jpegQuality = 100;
  print.viewport = edited.editorViewportSize;
  print.offset = edited.imageOffset;
  print.scale = edited.imageScale;
  print.source = file.readAll();
  const Result<ComposedCell> paper = PrintCanvasComposer::composeNow(print);
  ASSERT_TRUE(paper.isSuccess());
  const QImage printed = QImage::fromData(paper.value().bytes).convertToFormat(QImage::Format_RGB32);
  // The picture arrives some time after the item is set; a grab before that would not show the
  // photo.
  ASSERT_TRUE(testutil::waitUntil([&] { return w.cell->photoContent() == InteractiveFramedImage::PhotoContent::Picture; }));
  pump(10);
  const QImage shown = w.cell->box()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), printed.size());
  // At scale 1.5 the ramp spans 450 x 337.5 pixels, so red changes by about 0.57 a pixel and green
  // by 0.76. A pan wrong by 10 pixels both ways would give a mean near 6.6, well over the limit.
  // The inset leaves out the edge pixels.
  EXPECT_LT(meanDifference(shown, printed, 4), 3.0);
}

TEST(FramedCellFraming, ALayoutUndoneWithinOneFrameWritesNothing) {
  CellEnv env;
  Owner owner;
  ImageItem item = examplePhoto(env, false);
  item.imageOffset = QPointF(10, -5);
  item.editorViewportSize = QSizeF(300, 400);
  CellWindow w(item, owner);
  // Twice the size and back before the deferred write runs.
  w.cell->resize(600, 800);
  // No events are processed between the two resizes, so the deferred write first runs when the
  // size again equals the stored viewport.
  w.cell->resize(300, 400);
  pump(30);
  EXPECT_TRUE(owner.updates.isEmpty());
  EXPECT_EQ(w.cell->imageItem().imageOffset, QPointF(10, -5));
  EXPECT_EQ(w.cell->imageItem().editorViewportSize, QSizeF(300, 400));
}

TEST(FramedCellFraming, ViewportChangeWithinHalfAPixelKeepsTheOffset) {
  CellEnv env;
  Owner owner;
  ImageItem item = examplePhoto(env, false);
  item.imageOffset = QPointF(10, -5);
  // Both sides differ by 0.4. Rebasing for that would turn 10 into 10.013, and such small changes
  // could add up over repeated layouts.
  item.editorViewportSize = QSizeF(299.6, 400.4);  // the box is 300 x 400
  CellWindow w(item, owner);
  EXPECT_TRUE(owner.updates.isEmpty());
  EXPECT_EQ(w.cell->imageItem().imageOffset, QPointF(10, -5));
}

TEST(FramedCellFraming, RotationLimitsAndEpsilon) {
  // The zoom agrees with cos 10° + (400 / 300) x sin 10° = 0.9848 + 0.2315 = 1.2163, just enough
  // for the turned photo to cover the corners.
  EXPECT_NEAR(InteractiveFramedImage::straightenCoverZoom({300, 400}, 10), 1.2163, 1e-4);
  // So small an angle counts as none: the exact 1.0, where the same sum would give about 1.0001.
  EXPECT_EQ(InteractiveFramedImage::straightenCoverZoom({300, 400}, 0.005), 1.0);

  CellEnv env;
  Owner owner;
  ImageItem item = examplePhoto(env, true);
  item.imageRotation = 15;
  item.editorViewportSize = QSizeF(300, 400);
  CellWindow w(item, owner);
  StraightenRuler* ruler = w.cell->straightenBar()->ruler();
  ASSERT_TRUE(w.cell->straightenBar()->isVisible());

  const int before = owner.updates.size();
  ruler->onChanged(14.9995);  // within 0.001 of the angle: no write
  ruler->onChanged(20);       // clamped to 15, which it already is
  EXPECT_EQ(owner.updates.size(), before);

  // Clamped to the other end, -15, which differs from the stored 15 and is therefore written.
  ruler->onChanged(-20);
  ASSERT_EQ(owner.updates.size(), before + 1);
  EXPECT_EQ(owner.updates.last().imageRotation, -15);
  EXPECT_EQ(w.cell->straightenBar()->value(), -15);

  // A double click on the ruler sets 0.
  QTest::mouseDClick(ruler, Qt::LeftButton);
  QTest::mouseRelease(ruler, Qt::LeftButton);
  EXPECT_EQ(w.cell->imageItem().imageRotation, 0);
  // The whole double click adds one write; its separate presses must not report an angle of their
  // own.
  EXPECT_EQ(owner.updates.size(), before + 2);
  // Shown with the straighten zoom of the whole cell.
  ruler->onChanged(10);
  EXPECT_NEAR(w.cell->placement().zoom, 1.2163, 1e-4);
}

TEST(FramedCellFraming, BadgeShowsTheScaleAndResetsTheFraming) {
  CellEnv env;
  Owner owner;
  ImageItem item = examplePhoto(env, true);
  item.imageScale = 1.5;
  item.imageOffset = QPointF(20, 10);
  item.imageRotation = 4;
  item.cropLocked = true;
  item.editorViewportSize = QSizeF(300, 400);
  CellWindow w(item, owner);
  EditBadge* badge = w.cell->editBadge();
  ASSERT_TRUE(badge->isVisible());
  EXPECT_EQ(badge->text(), "150%");
  // The percentage is cut off, not rounded, so 200% appears only once the scale has really reached
  // 2.
  EXPECT_EQ(EditBadge::scaleText(1.999), "199%");
  // Top right, 4 pixels in.
  EXPECT_EQ(badge->geometry().right(), w.cell->box()->width() - 1 - 4);
  EXPECT_EQ(badge->geometry().top(), 4);

  QTest::mouseClick(badge->resetButton(), Qt::LeftButton);
  ASSERT_FALSE(owner.updates.isEmpty());
  const ImageItem& reset = owner.updates.last();
  EXPECT_EQ(reset.imageScale, 1.0);
  EXPECT_EQ(reset.imageOffset, QPointF(0, 0));
  EXPECT_EQ(reset.imageRotation, 0.0);
  EXPECT_TRUE(reset.cropLocked) << "the reset leaves the crop lock alone";
  // The owner has handed the reset item back by now, so the badge shows the new scale.
  EXPECT_EQ(badge->text(), "100%");
}

