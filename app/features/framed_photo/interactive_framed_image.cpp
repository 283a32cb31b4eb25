#include "app/features/framed_photo/interactive_framed_image.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>
#include <qcoro/qcorofuture.h>

#include "app/core/services/decoded_picture_cache.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/core/services/thumbnail_provider.h"
#include "app/core/theme/app_theme.h"
#include "app/features/effects/rendering/effects_applier.h"
#include "app/features/effects/rendering/effects_renderer.h"
#include "app/features/effects/services/advanced_effects_service.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/magnet/magnet_aspect.h"
#include "app/shared/app_icon.h"
#include "app/shared/edit_badge.h"
#include "app/shared/straighten_bar.h"

// The magnet-shaped box the photo is drawn in; it hands its events to the cell.
class InteractiveFramedImage::Box : public QWidget {
 public:
  explicit Box(InteractiveFramedImage* cell) : QWidget(nullptr), cell_(cell) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    cell_->paintBox(painter);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    cell_->onBoxResized(QSizeF(size()));
  }
  void mousePressEvent(QMouseEvent* event) override { cell_->boxMousePress(event); }
  void mouseMoveEvent(QMouseEvent* event) override { cell_->boxMouseMove(event); }
  void mouseReleaseEvent(QMouseEvent* event) override { cell_->boxMouseRelease(event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { cell_->boxMouseDoubleClick(event); }
  void wheelEvent(QWheelEvent* event) override { cell_->boxWheel(event); }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::NativeGesture && cell_->boxNativeGesture(event)) return true;
    return QWidget::event(event);
  }

 private:
  InteractiveFramedImage* cell_;
};

namespace {

EffectsManager* effectsManager() { return ServiceLocator::tryGet<EffectsManager>(); }

}  // namespace

InteractiveFramedImage::InteractiveFramedImage(const ImageItem& imageItem, ImageUpdated onImageUpdated,
                                               std::function<void()> onTap, std::optional<int> displayMaxEdge,
                                               QWidget* parent)
    : QWidget(parent),
      onImageUpdated_(std::move(onImageUpdated)),
      onTap_(std::move(onTap)),
      displayMaxEdge_(displayMaxEdge.value_or(kDefaultDisplayMaxEdge)),
      given_(imageItem),
      working_(imageItem) {
  box_ = new Box(this);
  aspect_ = new MagnetAspect(box_, working_.orientation == ImageOrientation::Landscape, this);

  ringTimer_.setInterval(16);
  connect(&ringTimer_, &QTimer::timeout, this, [this] {
    ringTurn_ = std::fmod(ringTurn_ + 0.018, 1.0);
    box_->update();
  });

  if (auto* frames = ServiceLocator::tryGet<FrameManager>()) {
    connect(frames, &FrameManager::frameEffectsVersionChanged, this, [this] { rebuild(); });
    connect(frames, &FrameManager::frameFilesChanged, this, [this] { rebuild(); });
  }
  if (auto* cache = ServiceLocator::tryGet<DecodedPictureCache>()) {
    connect(cache, &DecodedPictureCache::loaded, this, &InteractiveFramedImage::onPictureLoaded);
    connect(cache, &DecodedPictureCache::failed, this, &InteractiveFramedImage::onPictureFailed);
  }
  if (auto* renderer = ServiceLocator::tryGet<EffectsRenderer>())
    connect(renderer, &EffectsRenderer::rendered, this, &InteractiveFramedImage::onRendered);
  subscribeEffects();
  ensureDisplaySource();
  updateDecorations();
}

InteractiveFramedImage::~InteractiveFramedImage() {
  tapTimer_.stop();
  for (const auto& c : effectConnections_) disconnect(c);
}

QWidget* InteractiveFramedImage::box() const { return box_; }

int InteractiveFramedImage::singleTapDelayMs() { return QApplication::doubleClickInterval() + kTapDelayMs; }

double InteractiveFramedImage::straightenCoverZoom(QSizeF size, double degrees) {
  return framing::straightenZoom(size, degrees, framing::kOnScreen.smallAngles);
}

double InteractiveFramedImage::effectiveMinScale() const { return framing::minimumScale(working_.cropLocked); }

QPointF InteractiveFramedImage::clampOffset(QPointF offset, double scale) const {
  return framing::clampOffset(offset, scale, viewport_, working_.dimensions, working_.cropLocked);
}

InteractiveFramedImage::CellEffects InteractiveFramedImage::cellEffects() const {
  CellEffects fx;
  if (EffectsManager* manager = effectsManager()) {
    const ImageEffectsModel model = manager->getImageEffects(working_.id);
    fx.stroke = model.getEffect(EffectType::stroke);
    fx.strokeExternal = model.getEffect(EffectType::strokeExternal);
    fx.vignette = model.getEffect(EffectType::vignette);
  }
  return fx;
}

QSizeF InteractiveFramedImage::photoAreaSize() const {
  if (!viewport_) return {};
  const CellEffects fx = cellEffects();
  return framing::photoArea(*viewport_, fx.stroke, fx.strokeExternal);
}

framing::Placement InteractiveFramedImage::placement() const {
  framing::Framing f;
  f.photo = working_.dimensions;
  f.cell = viewport_.value_or(QSizeF());
  f.area = photoAreaSize();
  f.scale = working_.imageScale;
  f.rotationDeg = working_.imageRotation;
  f.offset = viewport_ ? working_.imageOffset : QPointF();  // (0, 0) until the first layout
  f.cropLocked = working_.cropLocked;
  return framing::place(f, framing::kOnScreen);
}

// --- the owner's photo --------------------------------------------------------

void InteractiveFramedImage::setImageItem(const ImageItem& imageItem) {
  if (imageItem == given_) return;
  const ImageItem previous = given_;
  given_ = imageItem;
  working_ = imageItem;  // the owner's value wins over the cell's
  aspect_->setLandscape(working_.orientation == ImageOrientation::Landscape);
  if (working_.id != subscribedId_) subscribeEffects();

  if (previous.path != working_.path) {
    thumbKey_.clear();
    thumbPictureKey_.clear();
    thumbPicture_ = {};
    ensureDisplaySource();
  } else if (!previous.isEditMode && working_.isEditMode) {
    displaySrcKey_.reset();  // look again, and ask for a bake this time
    ensureDisplaySource();
  }
  if (!previous.cropLocked && working_.cropLocked) {
    QTimer::singleShot(0, this, [this] { applyCropLock(); });
  }
  rebuild();
}

// --- framing writes -----------------------------------------------------------

void InteractiveFramedImage::write(ImageItem::Changes changes) {
  if (viewport_) changes.editorViewportSize = *viewport_;
  working_ = working_.copyWith(changes);
  rebuild();
  // Last: the owner may store the photo and hand it back right away.
  if (onImageUpdated_) onImageUpdated_(working_);
}

void InteractiveFramedImage::updateImageScaleAndOffset(QPointF offset, double scale) {
  write({.imageOffset = offset, .imageScale = scale});
}

void InteractiveFramedImage::updateImageRotation(double degrees) {
  const double d = std::clamp(degrees, -kMaxRotation, kMaxRotation);
  if (std::abs(d - working_.imageRotation) < kRotationEpsilon) return;
  write({.imageRotation = d});
}

void InteractiveFramedImage::resetImageAll() {
  write({.imageOffset = QPointF(0, 0), .imageRotation = 0.0, .imageScale = 1.0});
}

void InteractiveFramedImage::toggleEditMode() {
  write({.imageOffset = working_.imageOffset, .isEditMode = !working_.isEditMode});
}

void InteractiveFramedImage::applyCropLock() {
  const double s = framing::clampScale(working_.imageScale, true);
  const QPointF o = framing::clampOffset(working_.imageOffset, s, viewport_, working_.dimensions, true);
  if (s == working_.imageScale && o == working_.imageOffset) return;
  updateImageScaleAndOffset(o, s);
}

void InteractiveFramedImage::onBoxResized(QSizeF size) {
  viewport_ = size;
  // Only the latest layout writes: a write still pending from an earlier size
  // (the window resized twice within one frame, or back again) would store an
  // offset made for a size the cell no longer has.
  const int generation = ++layoutGeneration_;
  if (!working_.editorViewportSize) {
    QTimer::singleShot(0, this, [this, size, generation] {
      if (generation != layoutGeneration_) return;
      working_ = working_.copyWith({.editorViewportSize = size});
      rebuild();
      if (onImageUpdated_) onImageUpdated_(working_);
    });
  } else {
    const QSizeF stored = *working_.editorViewportSize;
    if (std::abs(size.width() - stored.width()) > kViewportTolerance ||
        std::abs(size.height() - stored.height()) > kViewportTolerance) {
      const CellEffects fx = cellEffects();
      // Computed now, from the photo as it is at this layout.
      const QPointF rebased = framing::rebaseOffset(working_.imageOffset, stored, size, fx.stroke, fx.strokeExternal);
      QTimer::singleShot(0, this, [this, size, rebased, generation] {
        if (generation != layoutGeneration_) return;
        working_ = working_.copyWith({.editorViewportSize = size, .imageOffset = rebased});
        rebuild();
        if (onImageUpdated_) onImageUpdated_(working_);
      });
    }
  }
  updateDecorations();
  refreshSources();
}

// --- gestures ------------------------------------------------------------------

void InteractiveFramedImage::boxMousePress(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  pressed_ = true;
  dragging_ = false;
  pressPos_ = lastPos_ = event->position();
  if (working_.isEditMode) scaleStart_ = working_.imageScale;
  event->accept();
}

void InteractiveFramedImage::boxMouseMove(QMouseEvent* event) {
  if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
    event->ignore();
    return;
  }
  const QPointF pos = event->position();
  if (!dragging_) {
    if ((pos - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    tapTimer_.stop();
    lastPos_ = pressPos_;  // the whole movement since the press counts
  }
  const QPointF delta = pos - lastPos_;
  lastPos_ = pos;
  if (working_.isEditMode) scaleGestureUpdate(1.0, delta);
}

void InteractiveFramedImage::boxMouseRelease(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const bool tap = pressed_ && !dragging_ && !releaseEndsDoubleClick_;
  pressed_ = false;
  dragging_ = false;
  releaseEndsDoubleClick_ = false;
  // A later single tap replaces a pending one.
  if (tap)
    tapTimer_.start(singleTapDelayMs(), [this] {
      if (onTap_) onTap_();
    });
}

void InteractiveFramedImage::boxMouseDoubleClick(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  tapTimer_.stop();
  pressed_ = false;
  dragging_ = false;
  releaseEndsDoubleClick_ = true;
  toggleEditMode();
}

void InteractiveFramedImage::scaleGestureUpdate(double gestureScale, QPointF focalDelta) {
  if (!working_.isEditMode) return;
  const double s = framing::clampScale(scaleStart_ * gestureScale, working_.cropLocked);
  const QPointF o = clampOffset(working_.imageOffset + focalDelta, s);
  updateImageScaleAndOffset(o, s);
}

void InteractiveFramedImage::boxWheel(QWheelEvent* event) {
  if (!working_.isEditMode) {
    event->ignore();  // the scroll view around the cell scrolls
    return;
  }
  event->accept();
  // Positive dy scrolls down, which zooms out.
  double dy = 0;
  if (!event->pixelDelta().isNull())
    dy = -event->pixelDelta().y();
  else
    dy = -event->angleDelta().y() / 120.0 * kWheelPixelsPerNotch;
  if (dy == 0) return;
  const double s = framing::clampScale(working_.imageScale * std::exp(-dy * kWheelZoomPerPixel), working_.cropLocked);
  updateImageScaleAndOffset(clampOffset(working_.imageOffset, s), s);
}

bool InteractiveFramedImage::boxNativeGesture(QEvent* event) {
  auto* gesture = static_cast<QNativeGestureEvent*>(event);
  if (!working_.isEditMode) return false;
  switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
      scaleStart_ = working_.imageScale;
      pinchScale_ = 1.0;
      return true;
    case Qt::ZoomNativeGesture:
      pinchScale_ *= 1.0 + gesture->value();
      scaleGestureUpdate(pinchScale_, QPointF());
      return true;
    case Qt::EndNativeGesture:
      pinchScale_ = 1.0;
      return true;
    default:
      return false;
  }
}

// --- display source --------------------------------------------------------------

void InteractiveFramedImage::ensureDisplaySource() {
  const QString path = working_.path;
  if (path.isEmpty()) {
    displaySrc_.reset();
    displaySrcKey_.reset();
    return;
  }
  const QString key = path + QLatin1Char('|') + QString::number(displayMaxEdge_);
  if (displaySrcKey_ == key) return;
  displaySrcKey_ = key;
  auto* provider = ServiceLocator::tryGet<PrintSourceProvider>();
  if (!provider) {
    displaySrc_.reset();
    return;
  }
  if (auto found = provider->peekFastBakePath(path, displayMaxEdge_)) {
    displaySrc_ = *found;
    return;
  }
  displaySrc_.reset();
  // Only a cell in edit mode asks for a bake to be made.
  if (!working_.isEditMode) return;
  bakeDisplaySource(QPointer<InteractiveFramedImage>(this), path, displayMaxEdge_, key);
}

QCoro::Task<void> InteractiveFramedImage::bakeDisplaySource(QPointer<InteractiveFramedImage> self, QString path,
                                                            int maxEdge, QString key) {
  auto* provider = ServiceLocator::tryGet<PrintSourceProvider>();
  if (!provider) co_return;
  QString made;
  try {
    QCoro::Task<QString> baking = provider->getFastBakePath(path, maxEdge);
    made = co_await std::move(baking);
  } catch (...) {
    co_return;  // the photo file stays the source
  }
  if (!self || self->displaySrcKey_ != key || made.isEmpty() || made == path) co_return;
  self->displaySrc_ = made;
  self->rebuild();
}

// --- pictures ----------------------------------------------------------------------

void InteractiveFramedImage::subscribeEffects() {
  for (const auto& c : effectConnections_) disconnect(c);
  effectConnections_.clear();
  subscribedId_ = working_.id;
  EffectsManager* manager = effectsManager();
  if (!manager || working_.id.isEmpty()) return;
  effectConnections_.append(connect(&manager->getImageNotifier(working_.id), &ChangeCounter::changed, this,
                                    &InteractiveFramedImage::onContentChanged));
  effectConnections_.append(
      connect(&manager->getStrokeNotifier(working_.id), &ChangeCounter::changed, this, [this] { rebuild(); }));
}

void InteractiveFramedImage::onContentChanged() {
  // A style picture that could not be made is tried again on the next change.
  if (styleFailed_) styleKey_.clear();
  rebuild();
}

void InteractiveFramedImage::rebuild() {
  refreshSources();
  updateDecorations();
  box_->update();
}

void InteractiveFramedImage::refreshSources() {
  if (!viewport_) return;
  auto* cache = ServiceLocator::tryGet<DecodedPictureCache>();
  const double dpr = devicePixelRatioF();
  decode_ = DisplayDecodeSizing::compute(framing::coverSize(working_.dimensions, photoAreaSize(), true), dpr,
                                         working_.isEditMode, working_.imageScale, working_.dimensions);
  refreshPhoto(cache);
  refreshStyled(cache);
  if (photo_.pixmap.isNull() && photoErrorKey_ != photoKey_ && !photoKey_.isEmpty()) refreshPlaceholder(cache, dpr);
  refreshFilter();
  refreshFrame(cache, dpr);
}

void InteractiveFramedImage::refreshPhoto(DecodedPictureCache* cache) {
  if (working_.path.isEmpty()) {
    photoKey_.clear();
    return;
  }
  DecodedPictureCache::FileRequest request;
  request.path = displaySrc_.value_or(working_.path);
  request.limit = decode_.wider ? DecodedPictureCache::Limit::Width : DecodedPictureCache::Limit::Height;
  request.size = decode_.wider ? decode_.decodeWidth : decode_.decodeHeight;
  photoKey_ = DecodedPictureCache::fileKey(request);
  if (cache) showOrRequest(*cache, request, photoKey_, photoErrorKey_, photo_);
}

void InteractiveFramedImage::showOrRequest(DecodedPictureCache& cache, const DecodedPictureCache::FileRequest& request,
                                           const QString& key, const QString& errorKey, Held& held) {
  if (held.key == key || errorKey == key) return;
  if (auto found = cache.find(key))
    held = {key, *found};
  else
    cache.request(request);
}

void InteractiveFramedImage::refreshPlaceholder(DecodedPictureCache* cache, double dpr) {
  if (!cache) return;
  if (working_.thumbnailPath) {
    const DecodedPictureCache::FileRequest request{*working_.thumbnailPath};
    diskThumbKey_ = DecodedPictureCache::fileKey(request);
    showOrRequest(*cache, request, diskThumbKey_, diskThumbErrorKey_, diskThumb_);
    return;
  }
  auto* thumbnails = ServiceLocator::tryGet<ThumbnailProvider>();
  if (!thumbnails) return;
  const int width = DisplayDecodeSizing::quantizePlaceholderDim(decode_.decodeWidth);
  const int height = DisplayDecodeSizing::quantizePlaceholderDim(decode_.decodeHeight);
  const QString key = ThumbnailProvider::cacheKey(working_.path, width, height, dpr);
  if (auto bytes = thumbnails->peekNativeThumbnailBytes(working_.path, width, height, dpr);
      bytes && !bytes->isEmpty()) {
    adoptThumbnailBytes(*bytes, key);
    return;
  }
  if (key == thumbKey_) return;  // that request is pending already
  thumbKey_ = key;
  fetchThumbnail(QPointer<InteractiveFramedImage>(this), working_.path, width, height, dpr, key);
}

QCoro::Task<void> InteractiveFramedImage::fetchThumbnail(QPointer<InteractiveFramedImage> self, QString path,
                                                         int width, int height, double scale, QString key) {
  auto* thumbnails = ServiceLocator::tryGet<ThumbnailProvider>();
  if (!thumbnails) co_return;
  QCoro::Task<std::optional<QByteArray>> fetching = thumbnails->getNativeThumbnailBytes(path, width, height, scale);
  const std::optional<QByteArray> bytes = co_await std::move(fetching);
  // A late answer to a request the cell has moved on from is dropped.
  if (!self || self->thumbKey_ != key) co_return;
  if (bytes && !bytes->isEmpty()) {
    self->adoptThumbnailBytes(*bytes, key);
    self->box_->update();
  }
}

void InteractiveFramedImage::adoptThumbnailBytes(const QByteArray& bytes, const QString& thumbKey) {
  auto* cache = ServiceLocator::tryGet<DecodedPictureCache>();
  if (!cache) return;
  const QString key = DecodedPictureCache::bytesKey(QStringLiteral("thumb|") + thumbKey);
  if (key == thumbPictureKey_) return;
  thumbPictureKey_ = cache->requestBytes(QStringLiteral("thumb|") + thumbKey, bytes);
  if (auto found = cache->find(thumbPictureKey_)) thumbPicture_ = {thumbPictureKey_, *found};
}

void InteractiveFramedImage::refreshStyled(DecodedPictureCache* cache) {
  EffectsManager* manager = effectsManager();
  const StylePreset preset = manager ? manager->getImageStylePreset(working_.id) : StylePreset::none;
  if (preset == StylePreset::none || working_.path.isEmpty() || !cache) {
    styleKey_.clear();
    styleLoading_ = false;
    styleFailed_ = false;
    updateRing();
    return;
  }
  // Once per photo and preset: gestures and effect changes reuse the picture.
  const QString key = working_.id + QLatin1Char('|') + working_.path + QLatin1Char('|') + stylePresetName(preset);
  if (key == styleKey_) return;
  styleKey_ = key;
  styleLoading_ = true;
  styleFailed_ = false;
  styledPictureKey_.clear();  // a decode of an earlier load must not land as this one
  updateRing();
  loadStyled(QPointer<InteractiveFramedImage>(this), key, working_.path, working_.id, preset);
}

QCoro::Task<void> InteractiveFramedImage::loadStyled(QPointer<InteractiveFramedImage> self, QString key, QString path,
                                                     QString id, StylePreset preset) {
  std::optional<QByteArray> bytes;
  try {
    QCoro::Task<std::optional<QByteArray>> loading =
        self->styledLoader_ ? self->styledLoader_(path, id, preset) : styledFromService(path, id, preset);
    bytes = co_await std::move(loading);
  } catch (...) {
    bytes.reset();
  }
  if (!self || self->styleKey_ != key) co_return;
  auto* cache = ServiceLocator::tryGet<DecodedPictureCache>();
  if (!bytes || bytes->isEmpty() || !cache) {
    self->styleLoading_ = false;
    self->styleFailed_ = true;
    self->updateRing();
    self->rebuild();
    co_return;
  }
  self->styledPictureKey_ = cache->requestBytes(QStringLiteral("styled|") + key, *bytes);
  if (auto found = cache->find(self->styledPictureKey_)) {
    self->styled_ = {key, *found};
    self->styleLoading_ = false;
    self->updateRing();
    self->rebuild();
  }
}

QCoro::Task<std::optional<QByteArray>> InteractiveFramedImage::styledFromService(QString path, QString id,
                                                                                 StylePreset preset) {
  auto* cache = ServiceLocator::tryGet<DecodedPictureCache>();
  auto* service = ServiceLocator::tryGet<AdvancedEffectsService>();
  if (!cache || !service) co_return std::nullopt;
  QFuture<QByteArray> reading = cache->readFile(path);
  const QByteArray file = co_await reading;
  if (file.isEmpty()) co_return std::nullopt;
  QCoro::Task<std::optional<QByteArray>> styling = service->getOrProcess(false, file, id, preset);
  co_return co_await std::move(styling);
}

void InteractiveFramedImage::updateRing() {
  if (styleLoading_ && !ringTimer_.isActive()) {
    ringTimer_.start();
  } else if (!styleLoading_ && ringTimer_.isActive()) {
    ringTimer_.stop();
  }
}

const InteractiveFramedImage::Held* InteractiveFramedImage::sourcePicture() const {
  if (!styleKey_.isEmpty() && !styleLoading_ && styled_.key == styleKey_ && !styled_.pixmap.isNull()) return &styled_;
  if (!photo_.pixmap.isNull()) return &photo_;
  return nullptr;
}

void InteractiveFramedImage::refreshFilter() {
  EffectsManager* manager = effectsManager();
  auto* renderer = ServiceLocator::tryGet<EffectsRenderer>();
  const Held* source = sourcePicture();
  const PixelFilter filter = manager ? EffectsApplier::photoFilter(manager->getImageEffects(working_.id)) : PixelFilter{};
  if (!source || !renderer || filter.isNeutral()) {
    filterKey_.clear();
    return;
  }
  filterKey_ = EffectsRenderer::cacheKey(source->key, source->pixmap.size(), filter);
  if (filtered_.key == filterKey_) return;
  if (auto found = renderer->cached(filterKey_)) {
    filtered_ = {filterKey_, *found};
  } else if (filterRequested_ != filterKey_) {
    filterRequested_ = filterKey_;
    renderer->render({source->key, source->pixmap.toImage(), source->pixmap.size(), filter});
  }
}

std::optional<QString> InteractiveFramedImage::frameFile() const {
  if (working_.frameType == FrameType::None) return std::nullopt;
  // A list made only of strips photos shows no frame picture.
  if (auto* images = ServiceLocator::tryGet<ImageManager>(); images && images->getCurrentFrameType() == FrameType::Strips)
    return std::nullopt;
  auto* frames = ServiceLocator::tryGet<FrameManager>();
  if (!frames) return std::nullopt;
  return frames->getFrameFileForType(working_.frameType);
}

bool InteractiveFramedImage::showsFrame() const {
  return !frameKey_.isEmpty() && frame_.key == frameKey_ && !frame_.pixmap.isNull();
}

void InteractiveFramedImage::refreshFrame(DecodedPictureCache* cache, double dpr) {
  const std::optional<QString> file = frameFile();
  if (!file || !cache || !viewport_) {
    frameKey_.clear();
    frameFilterKey_.clear();
    return;
  }
  const int width = DisplayDecodeSizing::quantizeDecodeDim(static_cast<int>(std::lround(viewport_->width() * dpr)));
  auto* frames = ServiceLocator::tryGet<FrameManager>();
  const DecodedPictureCache::FileRequest request{*file, DecodedPictureCache::Limit::Width, width,
                                                 frames ? frames->frameFileRevision(working_.frameType) : 0};
  frameKey_ = DecodedPictureCache::fileKey(request);
  showOrRequest(*cache, request, frameKey_, frameErrorKey_, frame_);

  // The frame colour adjustment, the same matrix as the print bake's.
  auto* renderer = ServiceLocator::tryGet<EffectsRenderer>();
  const PixelFilter filter =
      frames ? EffectsApplier::frameFilter(frames->getFrameBrightness(working_.frameType),
                                           frames->getFrameSaturation(working_.frameType),
                                           frames->getFrameTemperature(working_.frameType))
             : PixelFilter{};
  if (filter.isNeutral() || !renderer || frame_.key != frameKey_) {
    frameFilterKey_.clear();
    return;
  }
  frameFilterKey_ = EffectsRenderer::cacheKey(frame_.key, frame_.pixmap.size(), filter);
  if (frameFiltered_.key == frameFilterKey_) return;
  if (auto found = renderer->cached(frameFilterKey_)) {
    frameFiltered_ = {frameFilterKey_, *found};
  } else if (frameFilterRequested_ != frameFilterKey_) {
    frameFilterRequested_ = frameFilterKey_;
    renderer->render({frame_.key, frame_.pixmap.toImage(), frame_.pixmap.size(), filter});
  }
}

void InteractiveFramedImage::onPictureLoaded(const QString& key, const QPixmap& picture) {
  bool changed = false;
  if (key == photoKey_) {
    photo_ = {key, picture};
    changed = true;
  }
  if (key == diskThumbKey_) {
    diskThumb_ = {key, picture};
    changed = true;
  }
  if (key == thumbPictureKey_) {
    thumbPicture_ = {key, picture};
    changed = true;
  }
  if (!styledPictureKey_.isEmpty() && key == styledPictureKey_ && styleLoading_) {
    styled_ = {styleKey_, picture};
    styleLoading_ = false;
    updateRing();
    changed = true;
  }
  if (key == frameKey_) {
    frame_ = {key, picture};
    changed = true;
  }
  if (changed) rebuild();
}

void InteractiveFramedImage::onPictureFailed(const QString& key) {
  bool changed = false;
  if (key == photoKey_) {
    photoErrorKey_ = key;
    changed = true;
  }
  if (!styledPictureKey_.isEmpty() && key == styledPictureKey_ && styleLoading_) {
    styleLoading_ = false;
    styleFailed_ = true;
    updateRing();
    changed = true;
  }
  if (key == frameKey_) {
    frameErrorKey_ = key;
    changed = true;
  }
  if (key == diskThumbKey_) diskThumbErrorKey_ = key;  // nothing is drawn for it
  if (changed) rebuild();
}

void InteractiveFramedImage::onRendered(const QString& key) {
  auto* renderer = ServiceLocator::tryGet<EffectsRenderer>();
  if (!renderer) return;
  bool changed = false;
  if (key == filterKey_) {
    if (auto found = renderer->cached(key)) filtered_ = {key, *found};
    changed = true;
  }
  if (key == frameFilterKey_) {
    if (auto found = renderer->cached(key)) frameFiltered_ = {key, *found};
    changed = true;
  }
  if (changed) box_->update();
}

InteractiveFramedImage::PhotoContent InteractiveFramedImage::photoContent() const {
  if (!viewport_) return PhotoContent::Nothing;
  // No file to show, or a file that cannot be decoded.
  if (photoKey_.isEmpty() || photoErrorKey_ == photoKey_) return PhotoContent::ErrorPlaceholder;
  if (const Held* source = sourcePicture())
    return source == &styled_ ? PhotoContent::StyledPicture : PhotoContent::Picture;
  if (working_.thumbnailPath) return diskThumb_.pixmap.isNull() ? PhotoContent::Nothing : PhotoContent::DiskThumbnail;
  return thumbPicture_.pixmap.isNull() ? PhotoContent::Nothing : PhotoContent::NativeThumbnail;
}

// --- decorations -------------------------------------------------------------------

EditBadge* InteractiveFramedImage::editBadge() {
  makeEditTools();
  return badge_;
}

StraightenBar* InteractiveFramedImage::straightenBar() {
  makeEditTools();
  return bar_;
}

// Most cells never enter edit mode: its badge and ruler are made on first use.
void InteractiveFramedImage::makeEditTools() {
  if (badge_) return;
  badge_ = new EditBadge(box_);
  badge_->onReset = [this] { resetImageAll(); };
  bar_ = new StraightenBar(box_);
  bar_->ruler()->onChanged = [this](double degrees) { updateImageRotation(degrees); };
  bar_->ruler()->onReset = [this] { updateImageRotation(0); };
  updateDecorations();
}

void InteractiveFramedImage::updateDecorations() {
  if (!badge_) {
    if (working_.isEditMode) makeEditTools();
    return;
  }
  const bool edit = working_.isEditMode;
  const QColor primary = AppTheme::of(this).colors.primary;
  badge_->setScale(working_.imageScale);
  badge_->resize(badge_->sizeHint());
  badge_->move(box_->width() - kBadgeMargin - badge_->width(), kBadgeMargin);
  badge_->setVisible(edit);
  bar_->setValue(working_.imageRotation);
  bar_->ruler()->setMarkerColor(primary);
  bar_->setGeometry(kBarMargin, box_->height() - kBarMargin - StraightenBar::kHeight,
                    std::max(0, box_->width() - 2 * kBarMargin), StraightenBar::kHeight);
  bar_->setVisible(edit);
}

void InteractiveFramedImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  aspect_->setGeometry(rect());
}

void InteractiveFramedImage::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) {
    updateDecorations();
    box_->update();
  }
  QWidget::changeEvent(event);
}

// --- painting -------------------------------------------------------------------------

void InteractiveFramedImage::paintBox(QPainter& painter) {
  const QRectF boxRect(QPointF(0, 0), QSizeF(box_->size()));
  if (boxRect.isEmpty()) return;
  const AppTheme& theme = AppTheme::of(this);
  const CellEffects fx = cellEffects();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);

  QPainterPath clip;
  clip.addRoundedRect(boxRect, 2, 2);
  painter.save();
  painter.setClipPath(clip);

  // The photo layer, centred on the photo area (the box less an external border's band).
  const QPointF areaCentre = boxRect.center();
  const framing::Placement place = placement();
  const QRectF fitted(QPointF(-place.fitted.width() / 2, -place.fitted.height() / 2), place.fitted);
  painter.save();
  painter.setWorldTransform(place.transform * QTransform::fromTranslate(areaCentre.x(), areaCentre.y()), true);
  switch (photoContent()) {
    case PhotoContent::Picture:
    case PhotoContent::StyledPicture: {
      const Held* source = sourcePicture();
      if (!filterKey_.isEmpty() && !filtered_.image.isNull()) {
        // The filtered picture of this request, else the previous one until it is ready.
        painter.drawImage(fitted, filtered_.image);
      } else {
        painter.drawPixmap(fitted, source->pixmap, QRectF(source->pixmap.rect()));
      }
      break;
    }
    case PhotoContent::DiskThumbnail:
      painter.drawPixmap(fitted, diskThumb_.pixmap, QRectF(diskThumb_.pixmap.rect()));
      break;
    case PhotoContent::NativeThumbnail:
      painter.drawPixmap(fitted, thumbPicture_.pixmap, QRectF(thumbPicture_.pixmap.rect()));
      break;
    case PhotoContent::ErrorPlaceholder:
      painter.fillRect(fitted, QColor(224, 224, 224));
      paintAppIcon(painter, "broken_image",
                   QRectF(fitted.center() - QPointF(24, 24), QSizeF(48, 48)), QColor(158, 158, 158));
      break;
    case PhotoContent::Nothing:
      break;
  }
  painter.restore();

  if (styleLoading_) {
    // A small turning arc over the photo while its style picture is made.
    const QPointF centre = areaCentre + place.offset;
    const QRectF ring(centre - QPointF(kRingSize / 2.0 - 1, kRingSize / 2.0 - 1), QSizeF(kRingSize - 2, kRingSize - 2));
    QPen pen(theme.colors.primary, 2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(ring, static_cast<int>(-ringTurn_ * 360 * 16), 270 * 16);
  }

  if (fx.vignette > 0) EffectsApplier::paintVignetteOverlay(painter, boxRect, fx.vignette);
  if (EffectsManager* manager = effectsManager()) {
    EffectsApplier::paintStrokeOverlay(
        painter, boxRect,
        EffectsApplier::strokeOverlay(manager->getImageEffects(working_.id), working_.editorViewportSize));
  }
  if (showsFrame()) {
    if (!frameFilterKey_.isEmpty() && !frameFiltered_.image.isNull())
      painter.drawImage(boxRect, frameFiltered_.image);
    else
      painter.drawPixmap(boxRect, frame_.pixmap, QRectF(frame_.pixmap.rect()));
  }
  painter.restore();

  if (working_.isEditMode) {
    QPen pen(theme.colors.primary, 2);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(boxRect.adjusted(1, 1, -1, -1), 4, 4);
  }
}
