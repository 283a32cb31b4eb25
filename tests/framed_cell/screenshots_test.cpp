// Pictures of cells in their states, in Hebrew and English, saved under
// <build>/screenshots for a person to look at.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QWaitCondition>
#include <memory>

#include "app/core/services/frame_manager.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/framed_photo/image_grid_item.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/shared/edit_badge.h"
#include "app/startup/vexilo_pro_app.h"
#include "tests/framed_cell/cell_test_support.h"

using namespace celltest;
using Content = InteractiveFramedImage::PhotoContent;

namespace {

// Holds back the decoding of one file until released, so its cell shows its placeholder.
struct HeldFile {
  // Workers read this without taking the mutex, so it must be set before the first decode is asked
  // for and left alone afterwards.
  QString path;
  QMutex mutex;
  QWaitCondition released;
  bool open = false;

  // Sets the flag under the mutex before waking, so a worker either sees it open or is already
  // waiting and gets woken. Later requests pass straight through.
  void release() {
    QMutexLocker lock(&mutex);
    open = true;
    released.wakeAll();
  }
};

// The decoder shares ownership of the held file, so a worker still waiting on it never outlives
// its mutex.
DecodedPictureCache::FileDecoder holdBack(std::shared_ptr<HeldFile> held) {
  return [held](const DecodedPictureCache::FileRequest& request) {
    if (request.path == held->path) {
      QMutexLocker lock(&held->mutex);
      while (!held->open) held->released.wait(&held->mutex);
    }
    // The lock ended with the block above, so the decoding itself runs without the mutex.
    return DecodedPictureCache::decodeWithPictureDecoder(request);
  };
}

// Draws a cream border around a clear, rounded opening, with a caption in the wider strip below.
// At 600 x 800 the opening starts at (48, 48), measures 504 x 560 and ends at 608; the caption's
// box starts at 640.
QImage framePicture(QSize size) {
  QImage frame(size, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so it must be cleared before anything is painted on it.
  frame.fill(Qt::transparent);
  QPainter p(&frame);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath outer;
  outer.addRect(QRectF(0, 0, size.width(), size.height()));
  QPainterPath window;
  window.addRoundedRect(QRectF(size.width() * 0.08, size.height() * 0.06, size.width() * 0.84, size.height() * 0.7),
                        18, 18);
  p.fillPath(outer.subtracted(window), QColor(250, 244, 230));
  p.setPen(QColor(120, 90, 60));
  QFont font;
  // Integer division: a height of 800 gives 57 pixels.
  font.setPixelSize(size.height() / 14);
  p.setFont(font);
  p.drawText(QRectF(0, size.height() * 0.8, size.width(), size.height() * 0.15), Qt::AlignCenter, "Stickora");
  return frame;
}

// The order of cells matters, since shoot() picks them by index: 0 edit, 1 framed, 2 bordered, 3
// broken, 4 loading.
struct Scene {
  QWidget* page;
  QList<InteractiveFramedImage*> cells;
  QList<ImageGridItem*> gridItems;
};

Scene buildScene(const CellEnv& env, const QString& loadingPath) {
  Scene scene;
  scene.page = new QWidget();
  auto* grid = new QGridLayout(scene.page);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setSpacing(16);

  const QString landscape = writePicture(env.file("scene_land.png"), {800, 600}, QColor(30, 140, 90));
  const QString portrait = writePicture(env.file("scene_port.png"), {600, 800}, QColor(200, 90, 40));

  // Edit mode: zoomed, turned, with badge and ruler.
  ImageItem edit = photo("e", landscape, {800, 600});
  edit.isEditMode = true;
  edit.imageScale = 1.3;
  edit.imageRotation = 6;
  edit.imageOffset = QPointF(12, -8);
  edit.editorViewportSize = QSizeF(210, 280);

  // A frame picture, a vignette and an outer border.
  ImageItem framed = photo("f", portrait, {600, 800});
  framed.frameType = FrameType::Portrait;
  auto& effects = ServiceLocator::get<EffectsManager>();
  // Effects are stored under the photo's id, so "v" must match the id given to the bordered photo
  // below.
  effects.applyEffectToImage("v", EffectType::vignette, 0.8);
  effects.applyEffectToImage("v", EffectType::stroke, 0.15);
  effects.applyEffectToImage("v", EffectType::saturation, 0.9);
  ImageItem bordered = photo("v", landscape, {800, 600});
  bordered.editorViewportSize = QSizeF(210, 280);

  // Nothing is ever written at this path, which brings up the error placeholder.
  ImageItem broken = photo("x", env.file("missing.jpg"), {800, 600});
  ImageItem loading = photo("l", loadingPath, {800, 600});
  // The thumbnail is a file of its own, so the decoder lets it through while the photo itself is
  // held back.
  loading.thumbnailPath = writePicture(env.file("scene_thumb.png"), {40, 30}, QColor(90, 90, 160));

  int column = 0;
  for (const ImageItem& item : {edit, framed, bordered, broken, loading}) {
    auto* cell = new InteractiveFramedImage(item, [](const ImageItem&) {}, {}, {}, scene.page);
    cell->setFixedSize(210, 280);
    grid->addWidget(cell, 0, column++);
    scene.cells << cell;
  }

  // Grid cells: selected and starred with copies from face detection; effects active.
  ImageItem selected = photo("gs", portrait, {600, 800});
  selected.isStarred = true;
  selected.duplicateCount = 3;
  selected.isAutoDetected = true;
  ImageItem plain = photo("gp", landscape, {800, 600});
  plain.duplicateCount = 0;
  ImageGridItem::Callbacks callbacks;
  callbacks.onDetectFaces = [](const ImageItem&) {};
  auto* a = new ImageGridItem(selected, callbacks, false, true, scene.page);
  auto* b = new ImageGridItem(plain, callbacks, true, false, scene.page);
  // The extra height is for the copies row, which leaves 210 x 280 for the picture, the size of
  // the cells in the row above.
  for (auto* item : {a, b}) item->setFixedSize(210, 280 + ImageGridItem::kCopiesRowHeight);
  grid->addWidget(a, 1, 0);
  grid->addWidget(b, 1, 1);
  scene.gridItems << a << b;
  return scene;
}

// Builds the scene in one language, waits until each cell has reached its state and saves the
// picture.
void shoot(bool english) {
  auto held = std::make_shared<HeldFile>();
  CellEnv env({.decodeFile = holdBack(held)});
  // The path needs the environment's folder, so it is filled in after the decoder was handed over
  // but before any cell asks for a picture.
  held->path = writePicture(env.file("scene_loading.png"), {800, 600});
  // Released before the decoder's workers are waited for.
  struct Release {
    // Declared after env and so destroyed before it, also when an assertion returns early.
    // Otherwise the held worker would wait forever and env could not finish.
    std::shared_ptr<HeldFile> held;
    ~Release() { held->release(); }
  } release{held};
  QImage frame = framePicture({600, 800});
  const QString framePath = env.file("scene_frame.png");
  ASSERT_TRUE(frame.save(framePath));
  ASSERT_TRUE(coretest::await(ServiceLocator::get<FrameManager>().setFrameFileForType(FrameType::Portrait, framePath))
                  .isSuccess());

  // Five columns of 210, four gaps of 16 and two margins of 16 need 1146 pixels, which fit in
  // 1230.
  AppWindow app(english, {1230, 700});
  Scene scene = buildScene(env, held->path);
  app.root->push(scene.page);
  // The held file is not released here, so the last cell stays on its thumbnail until the picture
  // is taken.
  ASSERT_TRUE(testutil::waitUntil([&] {
    return scene.cells[0]->photoContent() == Content::Picture && scene.cells[1]->showsFrame() &&
           scene.cells[2]->photoContent() == Content::Picture &&
           scene.cells[3]->photoContent() == Content::ErrorPlaceholder &&
           scene.cells[4]->photoContent() == Content::DiskThumbnail;
  }));
  pump(300);  // filtered pictures from the effects renderer
  EXPECT_EQ(scene.cells[0]->editBadge()->isVisible(), true);
  // The cells get no direction of their own in buildScene(), so it has to reach them from the app.
  EXPECT_EQ(scene.cells[0]->layoutDirection(), english ? Qt::LeftToRight : Qt::RightToLeft);
  const QString path = saveScreenshot(app.root, english ? "framed_cells_en" : "framed_cells_he");
  // QFileInfo gives size 0 for a file that does not exist, so a failed save is caught too.
  EXPECT_TRUE(QFileInfo(path).size() > 0);
}

}  // namespace

TEST(FramedCellScreenshots, Hebrew) { shoot(false); }

TEST(FramedCellScreenshots, English) { shoot(true); }
