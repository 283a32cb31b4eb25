#include "app/shared/display_decode_sizing.h"

#include <algorithm>
#include <cmath>

#include "app/core/services/decoded_picture_cache.h"
#include "app/core/services/picture_decoder.h"

// The cell asks for no side the screen's decoder would reduce, and within
// that side limit every decode is within the decoder's pixel limit.
static_assert(DisplayDecodeSizing::kMaxTarget == DecodedPictureCache::kMaxSide);
static_assert(qint64(DisplayDecodeSizing::kMaxTarget) * DisplayDecodeSizing::kMaxTarget <= PictureDecoder::kMaxPixels);

int DisplayDecodeSizing::zoomFactor(bool editMode, double imageScale) {
  if (editMode) return kEditFactor;
  const double up = std::isfinite(imageScale) ? std::ceil(imageScale) : 1.0;
  return static_cast<int>(std::clamp(up, 1.0, static_cast<double>(kMaxFactor)));
}

int DisplayDecodeSizing::quantizeDecodeDim(int value) {
  if (value <= kStep) return kStep;
  return (value + kStep - 1) / kStep * kStep;
}

int DisplayDecodeSizing::quantizePlaceholderDim(int value) { return value <= 512 ? 512 : 1024; }

DisplayDecode DisplayDecodeSizing::compute(QSizeF box, double devicePixelRatio, bool editMode, double imageScale,
                                           QSizeF photo) {
  DisplayDecode d;
  d.factor = zoomFactor(editMode, imageScale);
  auto target = [&](double logical) {
    const double v = logical * devicePixelRatio * d.factor;
    // NaN (an empty box) counts as the smallest target.
    const double clamped = std::isnan(v) ? 1.0 : std::clamp(v, 1.0, static_cast<double>(kMaxTarget));
    return static_cast<int>(std::lround(clamped));
  };
  d.targetWidth = target(box.width());
  d.targetHeight = target(box.height());
  // An unknown photo size compares false, as NaN does.
  d.wider = static_cast<double>(d.targetWidth) / d.targetHeight > photo.width() / photo.height();
  d.decodeWidth = std::min(quantizeDecodeDim(d.targetWidth), kMaxTarget);
  d.decodeHeight = std::min(quantizeDecodeDim(d.targetHeight), kMaxTarget);
  const double aspect = photo.width() / photo.height();
  if (!std::isfinite(aspect) || !(aspect > 0)) return d;

  // The side that fills the box keeps its size and the other follows the
  // photo's shape. A shape that takes that side past the limit (a banner) is
  // reduced as a whole, and its long side becomes the one decoded exactly.
  double w = d.wider ? d.decodeWidth : d.decodeHeight * aspect;
  double h = d.wider ? d.decodeWidth / aspect : d.decodeHeight;
  if (const double longest = std::max(w, h); longest > kMaxTarget) {
    w *= kMaxTarget / longest;
    h *= kMaxTarget / longest;
    d.wider = w >= h;
  }
  d.decodeWidth = std::clamp(static_cast<int>(std::lround(w)), 1, kMaxTarget);
  d.decodeHeight = std::clamp(static_cast<int>(std::lround(h)), 1, kMaxTarget);
  return d;
}
