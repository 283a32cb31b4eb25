// Where the cell's pictures come from: decode sizes, the shared decoded
// pictures, placeholders, the fast-bake display source, the style picture
// and the frame picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QWaitCondition>
#include <QWheelEvent>
#include <memory>
#include <qcoro/qcorotimer.h>
#include <vector>

#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/core/services/thumbnail_provider.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/shared/display_decode_sizing.h"
#include "tests/framed_cell/cell_test_support.h"
#include "tests/photos/photo_test_support.h"
#include "tests/support/clear_pictures.h"
#include "tests/support/held_file_looks.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/lined_picture.h"
#include "tests/support/window_thread_stats.h"

using namespace celltest;
using Content = InteractiveFramedImage::PhotoContent;

namespace {

// A decoder that waits until the test lets a request through.
class DecodeGate {
 public:
  DecodedPictureCache::FileDecoder decoder() {
    return [this](const DecodedPictureCache::FileRequest& request) {
      const QString key = DecodedPictureCache::fileKey(request);
      QMutexLocker lock(&mutex_);
      while (!open_.contains(key) && !openAll_) changed_.wait(&mutex_);
      lock.unlock();
      return DecodedPictureCache::decodeWithPictureDecoder(request);
    };
  }
  void open(const QString& key) {
    QMutexLocker lock(&mutex_);
    open_.insert(key);
    changed_.wakeAll();
  }
  void openAll() {
    QMutexLocker lock(&mutex_);
    openAll_ = true;
    changed_.wakeAll();
  }

 private:
  QMutex mutex_;
  QWaitCondition changed_;
  QSet<QString> open_;
  bool openAll_ = false;
};

// A decoder that keeps the files the test holds back waiting until released.
class HoldBack {
 public:
  DecodedPictureCache::FileDecoder decoder() {
    return [this](const DecodedPictureCache::FileRequest& request) {
      QMutexLocker lock(&mutex_);
      while (held_.contains(request.path)) changed_.wait(&mutex_);
      lock.unlock();
      return DecodedPictureCache::decodeWithPictureDecoder(request);
    };
  }
  void hold(const QString& path) {
    QMutexLocker lock(&mutex_);
    held_.insert(path);
  }
  void release(const QString& path) {
    QMutexLocker lock(&mutex_);
    held_.remove(path);
    changed_.wakeAll();
  }
  void openAll() {
    QMutexLocker lock(&mutex_);
    held_.clear();
    changed_.wakeAll();
  }

 private:
  QMutex mutex_;
  QWaitCondition changed_;
  QSet<QString> held_;
};

// A cell environment whose decodes go through the test's decoder, which lets
// every decode through before the environment ends: a failed assertion leaves
// no worker waiting, and the binary ends.
template <typename Decoder>
struct HeldEnv {
  Decoder decodes;
  CellEnv env{{.decodeFile = decodes.decoder()}};
  ~HeldEnv() { decodes.openAll(); }
};

// The key of the decode a cell asks for a photo at `path`.
QString photoKey(const QString& path, DecodedPictureCache::Limit limit, int size) {
  return DecodedPictureCache::fileKey({.path = path, .limit = limit, .size = size, .onWhite = true});
}

// A frame picture with an opaque band of 20 pixels in `color` and a clear middle.
QString writeFrame(const QString& path, QColor color) {
  QImage frame(300, 400, QImage::Format_ARGB32);
  frame.fill(color);
  for (int y = 20; y < 380; ++y)
    for (int x = 20; x < 280; ++x) frame.setPixelColor(x, y, Qt::transparent);
  frame.save(path);
  return path;
}

engine::Bytes pngBytes(QSize size, QColor color) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  testPicture(size, color).save(&buffer, "PNG");
  return engine::Bytes(data.begin(), data.end());
}

QCoro::Task<std::optional<QByteArray>> styledAfter(QByteArray bytes, int delayMs) {
  co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
  co_return bytes;
}

bool sendWheel(QWidget* box, int angleY) {
  const QPointF pos(box->width() / 2.0, box->height() / 2.0);
  QWheelEvent event(pos, box->mapToGlobal(pos), QPoint(), QPoint(0, angleY), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(box, &event);
  return event.isAccepted();
}

}  // namespace

TEST(FramedCellSources, DecodeSizingTable) {
  struct Case {
    const char* what;
    QSizeF photo;
    QSizeF cell;
    double dpr;
    bool edit;
    double scale;
    int targetW, targetH;
    bool wider;
    int limited;  // the decode size of the side decoded exactly
    int other;    // the other side, in the photo's shape
  };
  const Case cases[] = {
      {"landscape photo, portrait cell", {4000, 3000}, {300, 400}, 1.5, false, 1.0, 801, 602, false, 640, 853},
      {"the same in edit mode", {4000, 3000}, {300, 400}, 1.5, true, 1.0, 2404, 1805, false, 1920, 2560},
      {"portrait photo", {3000, 4000}, {300, 400}, 1.0, false, 1.0, 301, 401, true, 384, 512},
      {"scale 3.4 gives factor 4", {3000, 4000}, {300, 400}, 1.0, false, 3.4, 1204, 1604, true, 1280, 1707},
      {"scale 0.6 gives factor 1", {3000, 4000}, {300, 400}, 1.0, false, 0.6, 301, 401, true, 384, 512},
      {"capped at 10000", {3000, 4000}, {3000, 4000}, 2.0, true, 1.0, 10000, 10000, false, 10000, 7500},
      {"banner", {20000, 200}, {300, 400}, 1.0, false, 1.0, 10000, 401, true, 10000, 100},
      {"banner in edit mode", {20000, 200}, {300, 400}, 1.0, true, 1.0, 10000, 1203, true, 10000, 100},
      {"strip", {200, 20000}, {300, 400}, 1.0, false, 1.0, 301, 10000, false, 10000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QSizeF box = framing::coverSize(c.photo, c.cell, true);
    const DisplayDecode d = DisplayDecodeSizing::compute(box, c.dpr, c.edit, c.scale, c.photo);
    EXPECT_EQ(d.targetWidth, c.targetW);
    EXPECT_EQ(d.targetHeight, c.targetH);
    EXPECT_EQ(d.wider, c.wider);
    EXPECT_EQ(c.wider ? d.decodeWidth : d.decodeHeight, c.limited);
    EXPECT_EQ(c.wider ? d.decodeHeight : d.decodeWidth, c.other);
  }
  EXPECT_EQ(DisplayDecodeSizing::zoomFactor(false, 3.4), 4);
  EXPECT_EQ(DisplayDecodeSizing::zoomFactor(false, 0.6), 1);
  EXPECT_EQ(DisplayDecodeSizing::zoomFactor(false, 9), 4);

  for (auto [in, out] : {std::pair{128, 128}, {129, 256}, {256, 256}, {257, 384}, {1, 128}})
    EXPECT_EQ(DisplayDecodeSizing::quantizeDecodeDim(in), out) << in;
  const DisplayDecode tiny = DisplayDecodeSizing::compute({0.2, 0.2}, 1.0, false, 1.0, {10, 10});
  EXPECT_EQ(tiny.targetWidth, 1);
  EXPECT_EQ(tiny.decodeWidth, 128);
  for (auto [in, out] : {std::pair{512, 512}, {513, 1024}, {4096, 1024}, {128, 512}})
    EXPECT_EQ(DisplayDecodeSizing::quantizePlaceholderDim(in), out) << in;
}

// A banner, a strip and a usual photo, each with a fast bake left from an
// earlier session (the editor's own in edit mode): the cell decodes within
// 10000 pixels a side and the decoder's limit, in the photo's shape, and draws
// the photo where the cover fit puts it.
TEST(FramedCellSources, ExtremeShapesDecodeWithinTheLimitsAndDrawInPlace) {
  struct Case {
    const char* what;
    QSize photo;
    bool edit;
  };
  const Case cases[] = {
      {"20000 x 200 banner", {20000, 200}, false}, {"20000 x 200 banner in edit mode", {20000, 200}, true},
      {"200 x 20000 strip", {200, 20000}, false},  {"200 x 20000 strip in edit mode", {200, 20000}, true},
      {"4000 x 3000 photo", {4000, 3000}, false},  {"4000 x 3000 photo in edit mode", {4000, 3000}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnvOptions withSources;
    withSources.printSources = true;
    CellEnv env(withSources);
    const QImage full = testutil::linedPicture(c.photo);
    const QString path = env.file("lines.png");
    ASSERT_TRUE(full.save(path));
    const int maxEdge = c.edit ? 4096 : 2560;  // the full-screen editor's bake, the home cell's
    ASSERT_FALSE(coretest::await(ServiceLocator::get<PrintSourceProvider>().getFastBakePath(path, maxEdge)).isEmpty());

    Owner owner;
    const bool wide = c.photo.width() > c.photo.height();
    ImageItem item = photo("x1", path, QSizeF(c.photo), wide ? ImageOrientation::Landscape : ImageOrientation::Portrait);
    item.isEditMode = c.edit;
    CellWindow w(item, owner, {300, 400}, maxEdge);
    ASSERT_TRUE(testutil::waitUntil([&] {
      return w.cell->photoContent() == Content::Picture && w.cell->shownPhotoKey() == w.cell->photoRequestKey();
    }, testutil::kRealWorkMs));

    const std::optional<QPixmap> decoded = ServiceLocator::get<DecodedPictureCache>().find(w.cell->shownPhotoKey());
    ASSERT_TRUE(decoded);
    EXPECT_LE(decoded->width(), 10000);
    EXPECT_LE(decoded->height(), 10000);
    EXPECT_LE(qint64(decoded->width()) * decoded->height(), PictureDecoder::kMaxPixels);
    const double aspect = double(c.photo.width()) / c.photo.height();
    EXPECT_NEAR(double(decoded->width()) / decoded->height() / aspect, 1.0, 0.02)
        << decoded->width() << " x " << decoded->height();

    // Compared in blocks of 8 pixels, away from the edit outline, badge and ruler.
    const QImage shown = w.cell->box()->grab().toImage();
    const QImage expected = testutil::coverDrawn(full, shown.size());
    const QRect inner = shown.rect().adjusted(16, 40, -16, -48);
    EXPECT_GE(testutil::psnr(shown, expected, inner, 8), 25.0);
    saveScreenshot(w.cell->box(), QStringLiteral("extreme_shape_%1x%2%3")
                                      .arg(c.photo.width())
                                      .arg(c.photo.height())
                                      .arg(c.edit ? "_edit" : ""));
  }
}

TEST(FramedCellSources, DecodesAtTheShownSizeAndSharesThePicture) {
  CellEnv env;
  Owner owner;
  const QString path = writePicture(env.file("land.png"), {400, 300});
  CellWindow w(photo("s1", path, {400, 300}), owner);  // portrait cell 300 x 400
  ASSERT_TRUE(testutil::waitUntil([&] { return w.cell->photoContent() == Content::Picture; }));
  // Cover box 534.3 x 401: the height is the limited side, 401 -> 512.
  EXPECT_FALSE(w.cell->decodeRequest().wider);
  EXPECT_EQ(w.cell->shownPhotoKey(), photoKey(path, DecodedPictureCache::Limit::Height, 512));

  // A second cell of the same size finds the decoded picture at once.
  Owner other;
  CellWindow second(photo("s2", path, {400, 300}), other);
  EXPECT_EQ(second.cell->photoContent(), Content::Picture);
  EXPECT_EQ(second.cell->shownPhotoKey(), w.cell->shownPhotoKey());
}

// A photo file replaced under its name between two imports shows in the new
// batch as it now prints, not as it was decoded for the old one.
TEST(FramedCellSources, APhotoReplacedUnderItsNameShowsAnewInTheNextBatch) {
  CellEnv env;
  const QString path = env.file("same.png");
  const auto shownColour = [&](QColor base) {
    QImage flat(400, 300, QImage::Format_RGB32);
    flat.fill(base);
    EXPECT_TRUE(flat.save(path));
    Owner owner;
    CellWindow w(photo("r1", path, {400, 300}), owner);
    EXPECT_TRUE(testutil::waitUntil([&] { return w.cell->photoContent() == Content::Picture; }));
    const std::optional<QPixmap> shown = ServiceLocator::get<DecodedPictureCache>().find(w.cell->shownPhotoKey());
    return shown ? shown->toImage().pixelColor(shown->width() / 2, shown->height() / 2) : QColor();
  };
  EXPECT_EQ(shownColour(QColor(200, 30, 30)).red(), 200);
  ImageManager images(ServiceLocator::get<FrameManager>(), &ServiceLocator::get<PreferencesStore>());
  images.clearAllImages();  // a new import begins
  const QColor now = shownColour(QColor(30, 30, 200));
  EXPECT_EQ(now.red(), 30);
  EXPECT_EQ(now.blue(), 200);
}

TEST(FramedCellSources, MissingOrEmptyFileShowsTheErrorPlaceholder) {
  CellEnv env;
  Owner owner;
  CellWindow w(photo("m1", env.file("missing.jpg"), {400, 300}), owner);
  EXPECT_TRUE(testutil::waitUntil([&] { return w.cell->photoContent() == Content::ErrorPlaceholder; }));
  Owner second;
  CellWindow empty(photo("m2", QString(), {}), second);
  EXPECT_EQ(empty.cell->photoContent(), Content::ErrorPlaceholder);
}

// Photos on a share that stopped answering, asked first and so holding every
// decode worker, among local photos: the local photos show, each held one's
// cell shows it cannot be read once the limit has passed, and the window's
// thread never asks a held file anything.
TEST(FramedCellSources, APhotoWhoseFileDoesNotAnswerBlanksOnlyItsOwnCell) {
  struct Case {
    const char* what;
    int threads;
    int held;
  };
  for (const Case& c : {Case{"one photo on the share, one worker", 1, 1},
                        Case{"twice as many photos on the share as workers", 2, 4}}) {
    SCOPED_TRACE(c.what);
    EnvOptions options;
    options.decodeThreads = c.threads;
    options.decodeLimit = std::chrono::milliseconds(1500);
    CellEnv env(options);
    ASSERT_TRUE(QDir().mkpath(env.file("share")));
    QStringList awayPaths, localPaths;
    for (int i = 0; i < c.held; ++i)
      awayPaths << writePicture(env.file(QStringLiteral("share/away%1.png").arg(i)), {400, 300});
    for (int i = 0; i < 3; ++i) localPaths << writePicture(env.file(QStringLiteral("local%1.png").arg(i)), {400, 300});
    const std::string share = QFile::encodeName(env.file("share/")).toStdString();
    testutil::WindowThreadStats stats(share);
    testutil::HeldFileLooks held(share);

    std::vector<std::unique_ptr<Owner>> owners;
    std::vector<std::unique_ptr<CellWindow>> away, local;
    const auto show = [&](const QString& path, std::vector<std::unique_ptr<CellWindow>>& cells) {
      owners.push_back(std::make_unique<Owner>());
      cells.push_back(std::make_unique<CellWindow>(photo(path, path, {400, 300}), *owners.back()));
    };
    for (const QString& path : awayPaths) show(path, away);
    ASSERT_TRUE(testutil::waitUntil([&] { return held.waiting() >= c.threads; }, testutil::kRealWorkMs));
    for (const QString& path : localPaths) show(path, local);

    const auto shows = [](const std::vector<std::unique_ptr<CellWindow>>& cells, Content content) {
      for (const auto& w : cells)
        if (w->cell->photoContent() != content) return false;
      return true;
    };
    EXPECT_TRUE(testutil::waitUntil(
        [&] { return shows(local, Content::Picture) && shows(away, Content::ErrorPlaceholder); },
        testutil::kRealWorkMs));
    for (const auto& w : local) EXPECT_EQ(w->cell->photoContent(), Content::Picture);
    for (const auto& w : away) EXPECT_EQ(w->cell->photoContent(), Content::ErrorPlaceholder);
    EXPECT_GT(held.waiting(), 0) << "the share was not held throughout";
    stats.stop();
    EXPECT_EQ(stats.count(), 0);

    // Once the share answers, its photos show without being asked for.
    held.release();
    ASSERT_TRUE(testutil::waitUntil([&] { return shows(away, Content::Picture); }));
  }
}

TEST(FramedCellSources, ALatePictureForAnOldRequestIsIgnored) {
  HeldEnv<DecodeGate> held;
  DecodeGate& gate = held.decodes;
  Owner owner;
  const QString path = writePicture(held.env.file("late.png"), {400, 300});
  CellWindow w(photo("l1", path, {400, 300}), owner);
  const QString first = w.cell->photoRequestKey();
  ASSERT_EQ(first, photoKey(path, DecodedPictureCache::Limit::Height, 512));

  w.window->resize(600, 800);  // cover box 1067.7 x 801: h896
  pump(30);
  const QString second = w.cell->photoRequestKey();
  ASSERT_EQ(second, photoKey(path, DecodedPictureCache::Limit::Height, 896));

  gate.open(first);
  pump(200);
  EXPECT_TRUE(w.cell->shownPhotoKey().isEmpty()) << "the picture of the old size must not be shown";
  EXPECT_NE(w.cell->photoContent(), Content::Picture);

  gate.open(second);
  ASSERT_TRUE(testutil::waitUntil([&] { return w.cell->shownPhotoKey() == second; }));
  EXPECT_EQ(w.cell->photoContent(), Content::Picture);

  // Shrinking again keeps the bigger picture until the smaller one is decoded.
  w.window->resize(300, 400);
  pump(30);
  EXPECT_EQ(w.cell->photoRequestKey(), first);
  EXPECT_EQ(w.cell->photoContent(), Content::Picture);
}

TEST(FramedCellSources, NativeThumbnailPlaceholderIgnoresALateAnswer) {
  HeldEnv<DecodeGate> held;  // the photo does not decode until the end
  DecodeGate& gate = held.decodes;
  CellEnv& env = held.env;
  phototest::FakeHost host;
  ServiceLocator::registerSingleton(std::make_unique<ThumbnailProvider>());
  Owner owner;
  const QString path = writePicture(env.file("thumb.png"), {400, 300});
  CellWindow w(photo("t1", path, {400, 300}), owner);
  // Decode 896 x 512 gives placeholder sizes 1024 x 512.
  ASSERT_TRUE(testutil::waitUntil([&] { return host.pendingThumbnail.size() == 1; }));
  EXPECT_EQ(w.cell->thumbnailRequestKey(), ThumbnailProvider::cacheKey(path, 1024, 512, 1.0));
  EXPECT_EQ(w.cell->photoContent(), Content::Nothing);

  w.window->resize(600, 800);  // decode 1152 x 896: placeholder 1024 x 1024
  ASSERT_TRUE(testutil::waitUntil([&] { return host.pendingThumbnail.size() == 2; }));
  EXPECT_EQ(w.cell->thumbnailRequestKey(), ThumbnailProvider::cacheKey(path, 1024, 1024, 1.0));

  host.pendingThumbnail.takeFirst().result->success(engine::Value(pngBytes({64, 48}, Qt::red)));
  pump(150);
  EXPECT_EQ(w.cell->photoContent(), Content::Nothing) << "a late thumbnail of the old size is dropped";

  host.pendingThumbnail.takeFirst().result->success(engine::Value(pngBytes({64, 64}, Qt::green)));
  EXPECT_TRUE(testutil::waitUntil([&] { return w.cell->photoContent() == Content::NativeThumbnail; }));
  gate.openAll();
  EXPECT_TRUE(testutil::waitUntil([&] { return w.cell->photoContent() == Content::Picture; }));
}

TEST(FramedCellSources, DiskThumbnailShowsWhileThePhotoLoads) {
  HeldEnv<DecodeGate> held;
  DecodeGate& gate = held.decodes;
  CellEnv& env = held.env;
  Owner owner;
  ImageItem item = photo("d1", writePicture(env.file("big.png"), {400, 300}), {400, 300});
  item.thumbnailPath = writePicture(env.file("small.png"), {40, 30}, Qt::darkGreen);
  gate.open(DecodedPictureCache::fileKey({*item.thumbnailPath}));  // only the photo is held back
  CellWindow w(item, owner);
  EXPECT_TRUE(testutil::waitUntil([&] { return w.cell->photoContent() == Content::DiskThumbnail; }));
  gate.openAll();
  EXPECT_TRUE(testutil::waitUntil([&] { return w.cell->photoContent() == Content::Picture; }));
}

TEST(FramedCellSources, FastBakeIsUsedWhenPresentAndMadeOnlyInEditMode) {
  EnvOptions withSources;
  withSources.printSources = true;
  CellEnv env(withSources);
  const QString path = writePicture(env.file("bake.png"), {400, 300});
  auto& sources = ServiceLocator::get<PrintSourceProvider>();
  {
    Owner owner;
    CellWindow w(photo("f1", path, {400, 300}), owner);
    pump(300);
    EXPECT_FALSE(w.cell->displaySource()) << "a cell outside edit mode never asks for a bake";
    EXPECT_FALSE(sources.peekFastBakePath(path, 2560));

    // Entering edit mode (through the owner) asks for one and switches to it.
    ImageItem edit = w.cell->imageItem().copyWith({.isEditMode = true});
    w.cell->setImageItem(edit);
    ASSERT_TRUE(testutil::waitUntil([&] { return w.cell->displaySource().has_value(); }));
    EXPECT_EQ(w.cell->displaySource(), sources.peekFastBakePath(path, 2560));
    EXPECT_TRUE(w.cell->photoRequestKey().startsWith("file|" + *w.cell->displaySource() + "|"));
    EXPECT_TRUE(testutil::waitUntil([&] { return w.cell->photoContent() == Content::Picture; }));
  }
  // Another cell of the photo finds the bake with a file check on a worker, outside edit mode.
  Owner owner;
  CellWindow w(photo("f2", path, {400, 300}), owner);
  EXPECT_TRUE(testutil::waitUntil([&] { return w.cell->displaySource() == sources.peekFastBakePath(path, 2560); }));
  // The editor's larger edge is another bake.
  Owner editor;
  CellWindow big(photo("f3", path, {400, 300}), editor, {300, 400}, 4096);
  EXPECT_FALSE(big.cell->displaySource());
}

// A photo's clear parts are white in the cell, drawn from the photo file or,
// once it exists (after a restart), from the print copy kept of it.
TEST(FramedCellSources, ClearPartsOfEveryKindOfPhotoAreWhiteFromTheFileAndFromItsCopy) {
  EnvOptions withSources;
  withSources.printSources = true;
  CellEnv env(withSources);
  auto& sources = ServiceLocator::get<PrintSourceProvider>();
  const std::vector<clearpics::Kind> kinds = clearpics::writeKinds(env.file(""));
  ASSERT_FALSE(kinds.empty());
  int n = 0;
  for (const clearpics::Kind& kind : kinds) {
    for (const bool fromCopy : {false, true}) {
      SCOPED_TRACE(kind.name + (fromCopy ? ", from its copy" : ", from the file"));
      if (fromCopy) {
        ASSERT_NE(coretest::await(sources.getFastBakePath(kind.path, 2560)), kind.path);
      }
      Owner owner;
      CellWindow w(photo(QString::number(++n), kind.path, {clearpics::kWidth, clearpics::kHeight}), owner);
      // The cell finds the copy on a worker, so it may take a moment on a busy machine.
      if (fromCopy) ASSERT_TRUE(testutil::waitUntil([&] { return w.cell->displaySource().has_value(); }));
      else EXPECT_FALSE(w.cell->displaySource().has_value());
      ASSERT_TRUE(testutil::waitUntil([&] {
        return w.cell->photoContent() == Content::Picture &&
               (!fromCopy || w.cell->shownPhotoKey().contains(*w.cell->displaySource()));
      }));
      const QImage shot = w.cell->box()->grab().toImage();
      EXPECT_EQ(clearpics::lookAt(shot, shot.rect(), kind), "");
    }
  }
}

TEST(FramedCellSources, StylePictureLoadsOncePerPhotoAndPreset) {
  CellEnv env;
  auto& effects = ServiceLocator::get<EffectsManager>();
  effects.setImageStylePreset("st1", StylePreset::anime);
  ImageItem item = photo("st1", writePicture(env.file("style.png"), {400, 300}), {400, 300});
  item.isEditMode = true;
  item.editorViewportSize = QSizeF(300, 400);

  int calls = 0;
  QByteArray styled;
  {
    QBuffer buffer(&styled);
    buffer.open(QIODevice::WriteOnly);
    testPicture({200, 150}, Qt::magenta).save(&buffer, "PNG");
  }
  Owner owner;
  auto* window = new QWidget();
  auto* cell = new InteractiveFramedImage(item, owner.onUpdated(), {}, {}, window);
  owner.cell = cell;
  cell->setStyledLoader([&calls, styled](QString, QString, StylePreset) {
    ++calls;
    return styledAfter(styled, 80);
  });
  cell->resize(300, 400);
  window->resize(300, 400);
  window->show();
  ASSERT_TRUE(testutil::waitUntil([&] { return calls == 1; }));
  EXPECT_TRUE(cell->isStyleLoading());

  // Gestures and effect changes while it loads and after: no new load.
  for (int i = 0; i < 5; ++i) sendWheel(cell->box(), -120);
  effects.applyEffectToImage("st1", EffectType::contrast, 0.3);
  ASSERT_TRUE(testutil::waitUntil([&] { return cell->photoContent() == Content::StyledPicture; }));
  EXPECT_FALSE(cell->isStyleLoading());
  for (int i = 0; i < 5; ++i) sendWheel(cell->box(), 120);
  EXPECT_EQ(calls, 1);

  // Another preset is another picture.
  effects.setImageStylePreset("st1", StylePreset::cartoon);
  EXPECT_EQ(calls, 2);
  ASSERT_TRUE(testutil::waitUntil([&] { return cell->photoContent() == Content::StyledPicture; }));
  // No preset: the decoded photo.
  effects.resetImageStylePreset("st1");
  cell->setImageItem(cell->imageItem().copyWith({.imageScale = 1.1}));
  EXPECT_TRUE(testutil::waitUntil([&] { return cell->photoContent() == Content::Picture; }));
  delete window;
}

TEST(FramedCellSources, FramePictureFollowsTheFrameKindAndItsColourAdjustment) {
  CellEnv env;
  // A frame with an opaque grey band of 20 pixels and a clear middle.
  QImage frameImage(300, 400, QImage::Format_ARGB32);
  frameImage.fill(QColor(128, 128, 128));
  for (int y = 20; y < 380; ++y)
    for (int x = 20; x < 280; ++x) frameImage.setPixelColor(x, y, Qt::transparent);
  const QString framePath = env.file("frame.png");
  ASSERT_TRUE(frameImage.save(framePath));
  auto& frames = ServiceLocator::get<FrameManager>();
  ASSERT_TRUE(coretest::await(frames.setFrameFileForType(FrameType::Portrait, framePath)).isSuccess());

  Owner owner;
  ImageItem item = photo("fr1", writePicture(env.file("fr.png"), {300, 400}), {300, 400});
  item.frameType = FrameType::Portrait;
  CellWindow w(item, owner);
  ASSERT_TRUE(testutil::waitUntil([&] { return w.cell->showsFrame(); }));
  auto bandGrey = [&] { return qRed(w.cell->box()->grab().toImage().pixel(8, 200)); };
  EXPECT_NEAR(bandGrey(), 128, 2);

  // Brightness 0.2: an offset of 33.15 on every channel, as in the print bake.
  frames.setAllFramesBrightness(0.2);
  EXPECT_TRUE(testutil::waitUntil([&] { return std::abs(bandGrey() - 161) <= 2; })) << bandGrey();

  // No frame kind: no frame picture.
  w.cell->setImageItem(w.cell->imageItem().copyWith({.frameType = FrameType::None}));
  EXPECT_FALSE(w.cell->showsFrame());
}

TEST(FramedCellSources, AReplacedFramePictureStaysUpUntilTheNewOneIsDecoded) {
  struct Case {
    const char* name;
    bool samePath;      // the file rewritten in place and set again
    double brightness;  // the frame colour adjustment
    int oldRed, newRed;
  };
  for (const Case& c : {Case{"new file", false, 0, 128, 40}, Case{"same file rewritten", true, 0, 128, 40},
                        Case{"adjusted colours", false, 0.2, 161, 73}}) {
    SCOPED_TRACE(c.name);
    HeldEnv<HoldBack> held;
    HoldBack& decodes = held.decodes;
    CellEnv& env = held.env;
    auto& frames = ServiceLocator::get<FrameManager>();
    const QString first = writeFrame(env.file("first.png"), QColor(128, 128, 128));
    ASSERT_TRUE(coretest::await(frames.setFrameFileForType(FrameType::Portrait, first)).isSuccess());
    frames.setAllFramesBrightness(c.brightness);

    Owner owner;
    ImageItem item = photo("fr1", writePicture(env.file("fr.png"), {300, 400}), {300, 400});
    item.frameType = FrameType::Portrait;
    CellWindow w(item, owner);
    auto bandRed = [&] { return qRed(w.cell->box()->grab().toImage().pixel(8, 200)); };
    ASSERT_TRUE(testutil::waitUntil([&] { return w.cell->showsFrame() && std::abs(bandRed() - c.oldRed) <= 2; }))
        << bandRed();

    const QString second = c.samePath ? first : env.file("second.png");
    writeFrame(second, QColor(40, 40, 200));
    decodes.hold(second);
    ASSERT_TRUE(coretest::await(frames.setFrameFileForType(FrameType::Portrait, second)).isSuccess());
    pump(50);
    EXPECT_TRUE(w.cell->showsFrame()) << "the old frame stays while the new one decodes";
    EXPECT_NEAR(bandRed(), c.oldRed, 2);

    decodes.release(second);
    EXPECT_TRUE(testutil::waitUntil([&] { return std::abs(bandRed() - c.newRed) <= 2; })) << bandRed();
    EXPECT_TRUE(w.cell->showsFrame());
  }
}

// A frame the print leaves out (too large for one decode's budget, unreadable,
// missing) is left out of the cell as well, and marked, whether the print's
// check found it or the cell's own reading of the file did; the window's
// thread never looks at the file for it. A frame made whole again shows again.
TEST(FramedCellSources, AFrameThePrintLeavesOutIsLeftOutOfTheCellAndMarked) {
  using Problem = FrameManager::PictureProblem;
  struct Case {
    const char* name;
    std::function<void(const QString&)> spoil;
    Problem problem;
    bool foundByPrint;  // else the file was spoiled before the cell first showed it
  };
  const auto tooLarge = [](const QString& path) { ASSERT_TRUE(hostile::writeSizeClaim(path, "png", 16000, 16000)); };
  const auto unreadable = [](const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("no picture");
  };
  const auto missing = [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); };
  for (const Case& c : {Case{"too large, at Print", tooLarge, Problem::TooLarge, true},
                        Case{"unreadable, at Print", unreadable, Problem::Unreadable, true},
                        Case{"missing, at Print", missing, Problem::Unreadable, true},
                        Case{"too large, shown after", tooLarge, Problem::TooLarge, false},
                        Case{"missing, shown after", missing, Problem::Unreadable, false}}) {
    SCOPED_TRACE(c.name);
    CellEnv env;
    auto& frames = ServiceLocator::get<FrameManager>();
    const QString path = writeFrame(env.file("border.png"), QColor(128, 128, 128));
    ASSERT_TRUE(coretest::await(frames.setFrameFileForType(FrameType::Portrait, path)).isSuccess());
    Owner owner;
    ImageItem item = photo("fr1", writePicture(env.file("fr.png"), {300, 400}, QColor(40, 200, 40)), {300, 400});
    item.frameType = FrameType::Portrait;
    std::optional<testutil::WindowThreadStats> looks;
    if (!c.foundByPrint) {
      c.spoil(path);
      looks.emplace("border.png");
    }
    CellWindow w(item, owner);
    const auto shot = [&] { return w.cell->box()->grab().toImage(); };
    const auto bandIsFrame = [&] { return std::abs(qRed(shot().pixel(8, 200)) - 128) <= 2; };
    const auto bandIsPhoto = [&] {
      const QRgb at = shot().pixel(8, 200);
      return qGreen(at) > qRed(at) + 60;
    };
    // Inside the mark's circle, beside its icon.
    const auto marked = [&] {
      const QImage picture = shot();
      const QColor at = picture.pixelColor(picture.width() / 2 - 11, InteractiveFramedImage::kBadgeMargin + 4 + 13);
      return std::abs(at.red() - 0xFF) <= 8 && std::abs(at.green() - 0x98) <= 8 && at.blue() <= 8;
    };
    if (c.foundByPrint) {
      ASSERT_TRUE(testutil::waitUntil([&] { return w.cell->showsFrame() && bandIsFrame(); }, testutil::kRealWorkMs));
      EXPECT_FALSE(marked());
      EXPECT_TRUE(w.cell->box()->toolTip().isEmpty());
      c.spoil(path);
      looks.emplace("border.png");
      EXPECT_EQ(coretest::await(frames.checkFramePicture(path)), c.problem);
    }
    EXPECT_TRUE(testutil::waitUntil([&] { return bandIsPhoto() && marked(); }, testutil::kRealWorkMs));
    EXPECT_FALSE(w.cell->showsFrame());
    EXPECT_EQ(w.cell->box()->toolTip(), FrameManager::problemText(c.problem, path));
    looks->stop();
    EXPECT_EQ(looks->count(), 0) << "the window's thread looked at the frame file";
    testutil::saveScreenshot(w.window, QStringLiteral("framed_cell_frame_left_out"));

    writeFrame(path, QColor(128, 128, 128));
    EXPECT_EQ(coretest::await(frames.checkFramePicture(path)), Problem::None);
    EXPECT_TRUE(testutil::waitUntil([&] { return !marked() && bandIsFrame(); }, testutil::kRealWorkMs));
    EXPECT_TRUE(w.cell->showsFrame());
    EXPECT_TRUE(w.cell->box()->toolTip().isEmpty());
  }
}
