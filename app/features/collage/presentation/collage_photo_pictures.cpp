/*
 * Carries each photo from file to drawable picture in two stages, decode then effects, and keeps
 * what it has reached per photo id. sync() replaces the set of photos and refresh() takes each one
 * as far as the caches allow at once. Whatever is missing is requested, and the cache and the
 * renderer answer later with a key that the handlers compare with the keys held. sync() itself
 * does not emit updated(); the signal comes only from those handlers.
 */
#include "app/features/collage/presentation/collage_photo_pictures.h"

#include <algorithm>
#include <cmath>

#include "app/core/services/service_locator.h"
#include "app/features/collage/presentation/collage_canvas_layout.h"
#include "app/features/effects/rendering/color_matrix_builder.h"
#include "app/features/effects/rendering/effects_renderer.h"
#include "app/shared/display_decode_sizing.h"

namespace {

constexpr int kMaxDecodeSide = 10000;

// A side that is not known is taken from the cell's content, so a photo of unknown size is fitted
// as if it had the cell's own shape.
QSizeF coverOf(const CollagePhotoPictures::Entry& entry) {
  const double w = entry.pixelSize.width() > 0 ? entry.pixelSize.width() : entry.content.width();
  const double h = entry.pixelSize.height() > 0 ? entry.pixelSize.height() : entry.content.height();
  return CollageCanvasLayout::fittedSize(w, h, entry.content.width(), entry.content.height());
}

}  // namespace

CollagePhotoPictures::Preview CollagePhotoPictures::previewOf(const std::optional<ImageEffectsModel>& effects) {
  Preview preview;
  if (!effects || !effects->hasEffects()) return preview;
  const ColorMatrix matrix = ColorMatrixBuilder::createCombinedMatrix(*effects);
  // A matrix that changes nothing is left out, so the preview stays neutral and refresh() can skip
  // the renderer.
  if (!ColorMatrixBuilder::isIdentity(matrix)) preview.filter.matrix = matrix;
  const double blur = effects->getEffect(EffectType::blur);
  if (blur > 0) preview.blurUnits = 2 * blur;
  return preview;
}

DecodedPictureCache::FileRequest CollagePhotoPictures::decodeRequest(const Entry& entry, double devicePixelRatio) {
  const QSizeF cover = coverOf(entry);
  const double r = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  const auto side = [r](double units) {
    // A NaN would pass through std::clamp unchanged, and casting it to int is undefined, so sizes
    // that are not finite become 1.
    const double pixels = std::isfinite(units) ? std::round(units * r) : 1.0;
    return int(std::clamp(pixels, 1.0, double(kMaxDecodeSide)));
  };
  const int tw = side(cover.width());
  const int th = side(cover.height());
  const bool sized = !entry.pixelSize.isEmpty();
  const double aspect = sized ? entry.pixelSize.width() / entry.pixelSize.height()
                              : (cover.height() > 0 ? cover.width() / cover.height() : 1.0);
  // Limit the side that leaves the other one long enough. For a target of 300 × 200 and a photo of
  // aspect 0.75, 0.75 < 1.5 picks the width: 300 wide gives 400 high. Limiting the height to 200
  // would give a width of only 150.
  const bool byWidth = aspect < double(tw) / th;
  // The cap comes after the rounding, which could step past it.
  return {.path = entry.path,
          .limit = byWidth ? DecodedPictureCache::Limit::Width : DecodedPictureCache::Limit::Height,
          .size = std::min(kMaxDecodeSide, DisplayDecodeSizing::quantizeDecodeDim(byWidth ? tw : th)),
          .onWhite = true};
}

CollagePhotoPictures::CollagePhotoPictures(QObject* parent) : QObject(parent) {
  // Both services are optional: without the cache refresh() does nothing, and without the renderer
  // photos appear without their effects.
  if (auto* cache = ServiceLocator::tryGet<DecodedPictureCache>()) {
    connect(cache, &DecodedPictureCache::loaded, this, &CollagePhotoPictures::onLoaded);
    connect(cache, &DecodedPictureCache::failed, this, &CollagePhotoPictures::onFailed);
    connect(cache, &DecodedPictureCache::folderAnswers, this, &CollagePhotoPictures::onFolderAnswers);
  }
  if (auto* renderer = ServiceLocator::tryGet<EffectsRenderer>()) {
    connect(renderer, &EffectsRenderer::rendered, this, &CollagePhotoPictures::onRendered);
  }
}

void CollagePhotoPictures::sync(const QList<Entry>& entries, double devicePixelRatio) {
  devicePixelRatio_ = devicePixelRatio;
  QHash<QString, Held> next;
  for (const Entry& entry : entries) {
    // A known id keeps its earlier state, including the picture shown; a new id starts from an
    // empty Held.
    Held held = held_.value(entry.id);
    held.entry = entry;
    refresh(held);
    next.insert(entry.id, std::move(held));
  }
  held_ = std::move(next);
}

void CollagePhotoPictures::refresh(Held& held) {
  auto* cache = ServiceLocator::tryGet<DecodedPictureCache>();
  if (!cache || held.entry.content.isEmpty()) return;
  const DecodedPictureCache::FileRequest request = decodeRequest(held.entry, devicePixelRatio_);
  const QString key = DecodedPictureCache::fileKey(request);
  // A new key drops the old decode but not `shown`, which stays on screen until its successor is
  // ready.
  if (key != held.decodeKey) {
    held.decodeKey = key;
    held.decoded = QImage();
  }
  // A file that failed is not read again until its decode changes.
  if (held.failedKey == key) return;
  if (held.decoded.isNull()) {
    if (const std::optional<QPixmap> found = cache->find(key)) {
      held.decoded = found->toImage();
    } else {
      cache->request(request);
      return;
    }
  }

  const Preview preview = previewOf(held.entry.effects);
  auto* renderer = ServiceLocator::tryGet<EffectsRenderer>();
  if (preview.isNeutral() || !renderer) {
    // With no render key, a render still under way can no longer replace the plain picture when it
    // finishes.
    held.renderKey.clear();
    held.shown = held.decoded;
    return;
  }
  // Blur is measured in canvas units; the decoded picture has its own pixels per unit.
  const QSizeF cover = coverOf(held.entry);
  // For example, a picture 800 pixels wide on a cover of 400 units has 2 pixels per unit, so a
  // blur of 6 units becomes 12 pixels.
  const double pixelsPerUnit = cover.width() > 0 ? held.decoded.width() / cover.width() : 1.0;
  const EffectsRenderer::Request render{held.decodeKey, held.decoded, held.decoded.size(), preview.filter,
                                        preview.blurUnits * pixelsPerUnit};
  // Stored before the render is asked for, so that onRendered() can recognise the answer and
  // ignore those to older requests.
  held.renderKey = EffectsRenderer::cacheKey(render);
  if (const std::optional<QImage> found = renderer->cached(held.renderKey)) {
    held.shown = *found;
  } else {
    renderer->render(render);
  }
}

void CollagePhotoPictures::onLoaded(const QString& key, const QPixmap& picture) {
  bool changed = false;
  for (Held& held : held_) {
    if (held.decodeKey != key) continue;
    held.decoded = picture.toImage();
    // Entry and ratio are unchanged, so refresh() finds the same key, keeps this decode and goes
    // on to the effects.
    refresh(held);
    changed = true;
  }
  if (changed) emit updated();
}

void CollagePhotoPictures::onFailed(const QString& key) {
  bool changed = false;
  for (Held& held : held_) {
    if (held.decodeKey != key) continue;
    held.failedKey = key;
    changed = true;
  }
  if (changed) emit updated();
}

void CollagePhotoPictures::onFolderAnswers(const QString& folder) {
  // A photo that failed while its share gave no answer is asked again.
  bool changed = false;
  for (Held& held : held_) {
    if (held.failedKey.isEmpty() || DecodedPictureCache::folderOf(held.entry.path) != folder) continue;
    // Must be cleared first, or refresh() would stop at the failed key.
    held.failedKey.clear();
    refresh(held);
    changed = true;
  }
  if (changed) emit updated();
}

void CollagePhotoPictures::onRendered(const QString& key) {
  auto* renderer = ServiceLocator::tryGet<EffectsRenderer>();
  bool changed = false;
  for (Held& held : held_) {
    if (held.renderKey != key || !renderer) continue;
    // The signal carries only the key; the image comes from the renderer's cache.
    if (const std::optional<QImage> found = renderer->cached(key)) held.shown = *found;
    changed = true;
  }
  if (changed) emit updated();
}

std::optional<QImage> CollagePhotoPictures::picture(const QString& id) const {
  const auto it = held_.constFind(id);
  if (it == held_.cend() || it->shown.isNull()) return std::nullopt;
  return it->shown;
}

bool CollagePhotoPictures::isBroken(const QString& id) const {
  const auto it = held_.constFind(id);
  // A failure counts only for the current decode, so one left from an earlier size does not mark
  // the photo broken.
  return it != held_.cend() && !it->failedKey.isEmpty() && it->failedKey == it->decodeKey;
}
