/*
 * Computes pan offsets without touching any service: newOffset decides for one photo whether and
 * where it moves, and apply collects the moved copies of a list, leaving the input as it is.
 */
#include "app/features/effects/ui/global_position.h"

#include <algorithm>

std::optional<QPointF> GlobalPosition::newOffset(const ImageItem& photo, PosTarget target, double x, double y) {
  if (!photo.editorViewportSize) return std::nullopt;
  const double vw = photo.editorViewportSize->width();
  const double vh = photo.editorViewportSize->height();
  const double w = photo.dimensions.width();
  const double h = photo.dimensions.height();
  // Written as negated comparisons so that NaN sizes are rejected too, before they are used as
  // divisors.
  if (!(vw > 0) || !(vh > 0) || !(w > 0) || !(h > 0)) return std::nullopt;
  // Square photos belong to the landscape target.
  const bool portrait = w < h;
  if ((target == PosTarget::portrait) != portrait) return std::nullopt;
  const double s = std::max(1.0, photo.imageScale);
  // The scale at which the photo just fills the cell. A 200 x 100 photo in a 100 x 100 cell gives
  // max(0.5, 1) = 1, leaving 50 pixels of travel either way across and none down.
  const double cover = std::max(vw / w, vh / h);
  const double maxX = std::max(0.0, (w * cover * s - vw) / 2);
  const double maxY = std::max(0.0, (h * cover * s - vh) / 2);
  // The sign flips because showing the right edge means shifting the picture left: in that example
  // x = 1 gives -50.
  const QPointF offset(-x * maxX, -y * maxY);
  const double dx = offset.x() - photo.imageOffset.x();
  const double dy = offset.y() - photo.imageOffset.y();
  if (dx * dx + dy * dy <= kMinSquaredMove) return std::nullopt;
  return offset;
}

QList<ImageItem> GlobalPosition::apply(const QList<ImageItem>& photos, PosTarget target, double x, double y) {
  QList<ImageItem> changed;
  for (const ImageItem& photo : photos) {
    if (const auto offset = newOffset(photo, target, x, y)) {
      ImageItem moved = photo;
      moved.imageOffset = *offset;
      changed.append(moved);
    }
  }
  return changed;
}
