// The framed photo cell's pictures: the display source, the decoded photo and its placeholders, and what is shown.
#include "app/features/framed_photo/interactive_framed_image.h"

#include "app/core/services/decoded_picture_cache.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/core/services/thumbnail_provider.h"
#include "app/features/framed_photo/interactive_framed_image_box.h"

// --- display source --------------------------------------------------------------

void InteractiveFramedImage::ensureDisplaySource() {
  // An empty path forgets both the source and its key, so setting the same path again later starts
  // a new search.
  const QString path = working_.path;
  if (path.isEmpty()) {
    displaySrc_.reset();
    displaySrcKey_.reset();
    return;
  }
  // The key joins path and edge, so a change of either starts a new search. It is recorded before
  // the answer comes, so a repeated call with the same key returns at once, even when nothing was
  // found.
  const QString key = path + QLatin1Char('|') + QString::number(displayMaxEdge_);
  if (displaySrcKey_ == key) return;
  // Looked for again (entering edit mode): the source found stays shown meanwhile.
  const bool again = !displaySrcKey_.has_value();
  // The flag above has to be read before this line, since the key holds a value from here on. With
  // a different key the old source belongs to another path or size and is dropped.
  displaySrcKey_ = key;
  if (!again) displaySrc_.reset();
  if (!ServiceLocator::tryGet<PrintSourceProvider>()) {
    displaySrc_.reset();
    return;
  }
  findDisplaySource(QPointer<InteractiveFramedImage>(this), path, displayMaxEdge_, key);  // runs on by itself
}

// Parameters are taken by value because the coroutine outlives the caller's arguments, and the
// cell comes as a QPointer because it may be destroyed while the search is suspended.
QCoro::Task<void> InteractiveFramedImage::findDisplaySource(QPointer<InteractiveFramedImage> self, QString path,
                                                            int maxEdge, QString key) {
  auto* provider = ServiceLocator::tryGet<PrintSourceProvider>();
  if (!provider) co_return;
  // Asked on a worker: a photo on a share that stopped answering never holds the window.
  std::optional<QString> found;
  try {
    QCoro::Task<std::optional<QString>> looking = provider->findFastBakePath(path, maxEdge);
    found = co_await std::move(looking);
  } catch (...) {
    // A failed search counts as nothing found, so a cell in edit mode still goes on to ask for a
    // bake.
    found.reset();
  }
  // After each wait the cell is tested before its members are read. A different key means the path
  // or the edge has changed, and this answer would put the wrong picture in the cell.
  if (!self || self->displaySrcKey_ != key) co_return;
  if (self->displaySrc_ != found) {
    self->displaySrc_ = found;
    self->rebuild();
  }
  // Only a cell in edit mode asks for a bake to be made.
  if (found || !self->working_.isEditMode) co_return;
  QCoro::Task<void> baking = bakeDisplaySource(self, path, maxEdge, key);
  co_await std::move(baking);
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
  // An empty answer, or the photo's own path, brings no separate bake, so the source stays as it
  // is.
  if (!self || self->displaySrcKey_ != key || made.isEmpty() || made == path) co_return;
  self->displaySrc_ = made;
  self->rebuild();
}

// --- pictures ----------------------------------------------------------------------
void InteractiveFramedImage::rebuild() {
  refreshSources();
  updateDecorations();
  box_->update();
}

// The order matters: the decode size is computed first because the photo and placeholder requests
// read it, and refreshPhoto sets photoKey_, which the placeholder test below compares.
void InteractiveFramedImage::refreshSources() {
  if (!viewport_) return;
  auto* cache = ServiceLocator::tryGet<DecodedPictureCache>();
  const double dpr = devicePixelRatioF();
  const QSizeF cover = framing::coverSize(working_.dimensions, photoAreaSize(), true);
  decode_ = DisplayDecodeSizing::compute(cover, dpr, working_.isEditMode, working_.imageScale, working_.dimensions);
  // The cover size is in logical pixels and the bake's edge in real ones, hence the factor: 600 x
  // 400 at a ratio of 2 is judged as 1200 x 800.
  refreshPhoto(cache, cover * dpr);
  refreshStyled(cache);
  // A placeholder is sought only while no photo is held at all. One decoded for an earlier size
  // stays on show until its successor arrives, and a failed photo gets the error drawing instead.
  if (photo_.pixmap.isNull() && photoErrorKey_ != photoKey_ && !photoKey_.isEmpty()) refreshPlaceholder(cache, dpr);
  refreshFilter();
  refreshFrame(cache, dpr);
}

void InteractiveFramedImage::refreshPhoto(DecodedPictureCache* cache, QSizeF shown) {
  if (working_.path.isEmpty()) {
    // The empty key is what makes photoContent answer with the error placeholder, although photo_
    // may still hold a picture.
    photoKey_.clear();
    return;
  }
  // The fast bake stands in for the photo only in the photo's shape and where
  // it has pixels enough: of a very long photo it keeps only the middle, and
  // a banner's cover reaches far beyond the bake's edge.
  const bool bakeServes = displaySrc_ && PrintSourceProvider::fastBakeIsWhole(working_.dimensions) &&
                          std::max(shown.width(), shown.height()) <= displayMaxEdge_;
  DecodedPictureCache::FileRequest request;
  request.path = bakeServes ? *displaySrc_ : working_.path;
  request.limit = decode_.wider ? DecodedPictureCache::Limit::Width : DecodedPictureCache::Limit::Height;
  request.size = decode_.wider ? decode_.decodeWidth : decode_.decodeHeight;
  // Effects then treat clear parts as the white they print as, as in the copy.
  request.onWhite = true;
  // The key is set even without a cache, since an empty one would read as a missing file.
  photoKey_ = DecodedPictureCache::fileKey(request);
  if (cache) showOrRequest(*cache, request, photoKey_, photoErrorKey_, photo_);
}

void InteractiveFramedImage::showOrRequest(DecodedPictureCache& cache, const DecodedPictureCache::FileRequest& request,
                                           const QString& key, const QString& errorKey, Held& held) {
  // A key that failed is not requested again. onPictureFailed ends in rebuild, which comes back
  // here, so without this test a broken file would be requested in an endless round. On a miss,
  // the held picture stays until onPictureLoaded replaces it.
  if (held.key == key || errorKey == key) return;
  if (auto found = cache.find(key))
    held = {key, *found};
  else
    cache.request(request);
}

void InteractiveFramedImage::refreshPlaceholder(DecodedPictureCache* cache, double dpr) {
  if (!cache) return;
  // A thumbnail path rules out the native thumbnail, even when its file fails to decode;
  // photoContent makes the same choice.
  if (working_.thumbnailPath) {
    const DecodedPictureCache::FileRequest request{*working_.thumbnailPath};
    diskThumbKey_ = DecodedPictureCache::fileKey(request);
    showOrRequest(*cache, request, diskThumbKey_, diskThumbErrorKey_, diskThumb_);
    return;
  }
  auto* thumbnails = ServiceLocator::tryGet<ThumbnailProvider>();
  if (!thumbnails) return;
  // The key is built from these rounded sizes, so sizes that round alike share one request.
  const int width = DisplayDecodeSizing::quantizePlaceholderDim(decode_.decodeWidth);
  const int height = DisplayDecodeSizing::quantizePlaceholderDim(decode_.decodeHeight);
  const QString key = ThumbnailProvider::cacheKey(working_.path, width, height, dpr);
  if (auto bytes = thumbnails->peekNativeThumbnailBytes(working_.path, width, height, dpr);
      bytes && !bytes->isEmpty()) {
    adoptThumbnailBytes(*bytes, key);
    return;
  }
  if (key == thumbKey_) return;  // that request is pending already
  // The key stays after the answer too, so a request that brought no bytes is not repeated on each
  // refresh.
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
  // refreshPlaceholder comes here on every refresh while the bytes are at hand; the test keeps
  // them from being handed to the cache each time.
  if (key == thumbPictureKey_) return;
  thumbPictureKey_ = cache->requestBytes(QStringLiteral("thumb|") + thumbKey, bytes);
  // Bytes not decoded yet are picked up by onPictureLoaded, which compares against
  // thumbPictureKey_.
  if (auto found = cache->find(thumbPictureKey_)) thumbPicture_ = {thumbPictureKey_, *found};
}

// The style picture counts only when it belongs to the current style; until then the photo is
// shown. The pointer refers to a member, so it must not be kept across a change of pictures.
const InteractiveFramedImage::Held* InteractiveFramedImage::sourcePicture() const {
  if (!styleKey_.isEmpty() && !styleLoading_ && styled_.key == styleKey_ && !styled_.pixmap.isNull()) return &styled_;
  if (!photo_.pixmap.isNull()) return &photo_;
  return nullptr;
}

// A picture whose key matches none of the current ones is ignored, which drops late decodes. The
// held key is set before rebuild, so the refresh there finds the picture in place and does not
// request it again.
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
    // Stored under the style's key and not the cache's, because sourcePicture compares it with
    // styleKey_.
    styled_ = {styleKey_, picture};
    styleLoading_ = false;
    updateRing();
    changed = true;
  }
  if (key == frameKey_) {
    frame_ = {key, picture};
    frameKind_ = working_.frameType;
    changed = true;
  }
  if (changed) rebuild();
}

// Failures are remembered by key and not as a flag, so a new path or size is tried afresh without
// any reset.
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

// paintBox uses sourcePicture() without a null test in its two picture cases, so those may be
// answered only when it is not null. The error test comes first: a failed current key hides an
// older photo still held.
InteractiveFramedImage::PhotoContent InteractiveFramedImage::photoContent() const {
  if (!viewport_) return PhotoContent::Nothing;
  // No file to show, or a file that cannot be decoded.
  if (photoKey_.isEmpty() || photoErrorKey_ == photoKey_) return PhotoContent::ErrorPlaceholder;
  if (const Held* source = sourcePicture())
    return source == &styled_ ? PhotoContent::StyledPicture : PhotoContent::Picture;
  if (working_.thumbnailPath) return diskThumb_.pixmap.isNull() ? PhotoContent::Nothing : PhotoContent::DiskThumbnail;
  return thumbPicture_.pixmap.isNull() ? PhotoContent::Nothing : PhotoContent::NativeThumbnail;
}
