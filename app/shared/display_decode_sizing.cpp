#include "app/shared/display_decode_sizing.h"

#include <algorithm>
#include <cmath>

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
  d.decodeWidth = quantizeDecodeDim(d.targetWidth);
  d.decodeHeight = quantizeDecodeDim(d.targetHeight);
  return d;
}
