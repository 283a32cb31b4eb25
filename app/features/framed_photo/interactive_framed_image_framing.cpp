// The framed photo cell's framing: the placement it shows, its clamps, and the writes of zoom, pan, angle and layout.
#include "app/features/framed_photo/interactive_framed_image.h"

#include <algorithm>
#include <cmath>

#include "app/features/effects/services/effects_manager.h"
#include "app/features/framed_photo/interactive_framed_image_services.h"

using framedimage::effectsManager;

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
    rebaseToViewport();
  }
  updateDecorations();
  refreshSources();
}

void InteractiveFramedImage::rebaseToViewport() {
  if (!viewport_ || !working_.editorViewportSize) return;
  const QSizeF size = *viewport_;
  const QSizeF stored = *working_.editorViewportSize;
  // A cell without area, or framing stored without one, gives no ratio to scale by.
  if (size.isEmpty() || stored.isEmpty()) return;
  if (std::abs(size.width() - stored.width()) <= kViewportTolerance &&
      std::abs(size.height() - stored.height()) <= kViewportTolerance) {
    return;
  }
  const int generation = ++layoutGeneration_;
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
