// The framed photo cell's effect layers: effect changes, the style picture, the effects filter, the frame picture.
#include "app/features/framed_photo/interactive_framed_image.h"

#include <cmath>
#include <qcoro/qcorofuture.h>

#include "app/core/services/decoded_picture_cache.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/rendering/effects_applier.h"
#include "app/features/effects/rendering/effects_renderer.h"
#include "app/features/effects/services/advanced_effects_service.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/framed_photo/interactive_framed_image_box.h"
#include "app/features/framed_photo/interactive_framed_image_services.h"

using framedimage::effectsManager;

// Drops the connections of the previously shown photo before joining the notifiers of the current
// id, so a repeated call never leaves a change handled twice. With no manager or an empty id the
// cell ends up subscribed to nothing, though subscribedId_ still records the id.
void InteractiveFramedImage::subscribeEffects() {
  for (const auto& c : effectConnections_) disconnect(c);
  effectConnections_.clear();
  subscribedId_ = working_.id;
  EffectsManager* manager = effectsManager();
  if (!manager || working_.id.isEmpty()) return;
  effectConnections_.append(connect(&manager->getImageNotifier(working_.id), &ChangeCounter::changed, this,
                                    &InteractiveFramedImage::onContentChanged));
  // A stroke change goes straight to rebuild, so unlike a content change it does not make a failed
  // style picture load again.
  effectConnections_.append(
      connect(&manager->getStrokeNotifier(working_.id), &ChangeCounter::changed, this, [this] { rebuild(); }));
}

void InteractiveFramedImage::onContentChanged() {
  // A style picture that could not be made is tried again on the next change.
  if (styleFailed_) styleKey_.clear();
  rebuild();
}

// Starts a style load when the photo, path or preset differs from the last load, and otherwise
// leaves the state alone. The result arrives later through loadStyled.
void InteractiveFramedImage::refreshStyled(DecodedPictureCache* cache) {
  EffectsManager* manager = effectsManager();
  const StylePreset preset = manager ? manager->getImageStylePreset(working_.id) : StylePreset::none;
  if (preset == StylePreset::none || working_.path.isEmpty() || !cache) {
    // Clearing the key also disowns a load still under way: loadStyled compares its key after
    // waiting and gives up.
    styleKey_.clear();
    styleLoading_ = false;
    styleFailed_ = false;
    updateRing();
    return;
  }
  // Once per photo and preset: gestures and effect changes reuse the picture.
  const QString key = working_.id + QLatin1Char('|') + working_.path + QLatin1Char('|') + stylePresetName(preset);
  // This also holds after a failure, because the failed key stays set. The rebuild that loadStyled
  // runs on failure therefore cannot start an endless round of loads.
  if (key == styleKey_) return;
  // The key and flags must be set before loadStyled is called, since the coroutine runs at once up
  // to its first wait and checks styleKey_ when it resumes.
  styleKey_ = key;
  styleLoading_ = true;
  styleFailed_ = false;
  styledPictureKey_.clear();  // a decode of an earlier load must not land as this one
  updateRing();
  loadStyled(QPointer<InteractiveFramedImage>(this), key, working_.path, working_.id, preset);
}

// Static, with a guarded pointer and arguments by value, because the cell can be deleted or given
// another photo during the wait. Only the part before the co_await may use `self` unchecked.
QCoro::Task<void> InteractiveFramedImage::loadStyled(QPointer<InteractiveFramedImage> self, QString key, QString path,
                                                     QString id, StylePreset preset) {
  std::optional<QByteArray> bytes;
  try {
    QCoro::Task<std::optional<QByteArray>> loading =
        self->styledLoader_ ? self->styledLoader_(path, id, preset) : styledFromService(path, id, preset);
    bytes = co_await std::move(loading);
  } catch (...) {
    // An exception from the loader counts as no picture and takes the same failure path below.
    bytes.reset();
  }
  // The cell is gone, or it now wants another photo or preset: this result must not touch its
  // state.
  if (!self || self->styleKey_ != key) co_return;
  auto* cache = ServiceLocator::tryGet<DecodedPictureCache>();
  if (!bytes || bytes->isEmpty() || !cache) {
    self->styleLoading_ = false;
    self->styleFailed_ = true;
    self->updateRing();
    self->rebuild();
    co_return;
  }
  // The bytes still need decoding. If the cache already has the picture it is taken here; if not,
  // styleLoading_ stays true and styledPictureKey_ names the decode being waited for.
  self->styledPictureKey_ = cache->requestBytes(QStringLiteral("styled|") + key, *bytes);
  if (auto found = cache->find(self->styledPictureKey_)) {
    // Held under the load's key, not the cache's, so it can be matched with styleKey_.
    self->styled_ = {key, *found};
    self->styleLoading_ = false;
    self->updateRing();
    self->rebuild();
  }
}

// Yields nothing when a service is absent or the file reads as empty, which loadStyled turns into
// a failed style.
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

// Acts only when the timer and styleLoading_ disagree, because starting a running QTimer again
// would restart its interval.
void InteractiveFramedImage::updateRing() {
  if (styleLoading_ && !ringTimer_.isActive()) {
    ringTimer_.start();
  } else if (!styleLoading_ && ringTimer_.isActive()) {
    ringTimer_.stop();
  }
}

// Finds or requests the filtered version of the current source picture. An empty filterKey_ means
// no filtered picture is wanted, as with neutral effects.
void InteractiveFramedImage::refreshFilter() {
  EffectsManager* manager = effectsManager();
  auto* renderer = ServiceLocator::tryGet<EffectsRenderer>();
  const Held* source = sourcePicture();
  const PixelFilter filter = manager ? EffectsApplier::photoFilter(manager->getImageEffects(working_.id)) : PixelFilter{};
  if (!source || !renderer || filter.isNeutral()) {
    filterKey_.clear();
    return;
  }
  // Source, size and filter all go into the key, so a change in one of them asks for a new render.
  filterKey_ = EffectsRenderer::cacheKey(source->key, source->pixmap.size(), filter);
  if (filtered_.key == filterKey_) return;
  if (auto found = renderer->cached(filterKey_)) {
    filtered_ = {filterKey_, *found};
  } else if (filterRequested_ != filterKey_) {
    // Remembers the request so that further rebuilds do not queue the same render while it runs.
    // Until onRendered takes the result, filtered_ keeps its earlier image and key.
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
  // A failed decode of the wanted file hides the older picture too. The kind check keeps, say, a
  // frame of the previous type from showing after the photo's type has changed.
  return !frameKey_.isEmpty() && frameErrorKey_ != frameKey_ && !frame_.pixmap.isNull() &&
         frameKind_ == working_.frameType && !frameLeftOut();
}

bool InteractiveFramedImage::frameLeftOut() const {
  const std::optional<QString> file = frameFile();
  auto* frames = ServiceLocator::tryGet<FrameManager>();
  if (!file || !frames) return false;
  const std::optional<FrameManager::PictureProblem> problem = frames->lastProblem(*file);
  // A file with no recorded check counts as not left out, so its frame can show until a problem is
  // found.
  return problem && *problem != FrameManager::PictureProblem::None;
}

void InteractiveFramedImage::refreshFrame(DecodedPictureCache* cache, double dpr) {
  const std::optional<QString> file = frameFile();
  auto* frames = ServiceLocator::tryGet<FrameManager>();
  // Where the cell leaves the frame out, as the print will, it says why.
  const std::optional<FrameManager::PictureProblem> problem =
      file && frames ? frames->lastProblem(*file) : std::nullopt;
  const bool leftOut = problem && *problem != FrameManager::PictureProblem::None;
  box_->setToolTip(leftOut ? FrameManager::problemText(*problem, *file) : QString());
  // The decode width comes from the viewport, so nothing can be requested before the first layout.
  if (!file || !cache || !viewport_) {
    frameKey_.clear();
    frameFilterKey_.clear();
    return;
  }
  // Logical width becomes device pixels before quantizing: a 300 wide cell at a ratio of 1.25
  // gives 375.
  const int width = DisplayDecodeSizing::quantizeDecodeDim(static_cast<int>(std::lround(viewport_->width() * dpr)));
  // The revision lets a file replaced under the same path be told from its earlier decode.
  const int revision = frames ? frames->frameFileRevision(working_.frameType) : 0;
  const DecodedPictureCache::FileRequest request{*file, DecodedPictureCache::Limit::Width, width, revision};
  frameKey_ = DecodedPictureCache::fileKey(request);
  // The file the screen shows is judged as the print will judge it, once each time it is set anew.
  if (frames) frames->checkAsShown(*file);
  showOrRequest(*cache, request, frameKey_, frameErrorKey_, frame_);
  // The kind changes only once the wanted picture is really held, and before showsFrame is asked
  // below. Until then frame_ and frameKind_ both describe the older picture.
  if (frame_.key == frameKey_) frameKind_ = working_.frameType;

  // The frame colour adjustment, the same matrix as the print bake's.
  auto* renderer = ServiceLocator::tryGet<EffectsRenderer>();
  const PixelFilter filter =
      frames ? EffectsApplier::frameFilter(frames->getFrameBrightness(working_.frameType),
                                           frames->getFrameSaturation(working_.frameType),
                                           frames->getFrameTemperature(working_.frameType))
             : PixelFilter{};
  if (filter.isNeutral() || !renderer || !showsFrame()) {
    frameFilterKey_.clear();
    return;
  }
  // Built from the picture held, not the one wanted, because an older file of the same kind may
  // still be on show.
  frameFilterKey_ = EffectsRenderer::cacheKey(frame_.key, frame_.pixmap.size(), filter);
  if (frameFiltered_.key == frameFilterKey_) return;
  if (auto found = renderer->cached(frameFilterKey_)) {
    frameFiltered_ = {frameFilterKey_, *found};
  } else if (frameFilterRequested_ != frameFilterKey_) {
    frameFilterRequested_ = frameFilterKey_;
    renderer->render({frame_.key, frame_.pixmap.toImage(), frame_.pixmap.size(), filter});
  }
}

// Takes a finished render only if its key is still wanted, so late results for older settings are
// ignored. Photo and frame are checked separately, and a match needs only a repaint, not a
// rebuild.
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
