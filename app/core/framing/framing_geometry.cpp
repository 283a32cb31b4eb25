/*
 * Works out the size, scale, angle and offset at which a photo is drawn in its cell and joins them
 * into one transform. place() runs the steps in a fixed order, because the offset limit depends on
 * the scale already clamped. It neither takes off the stroke band nor converts an offset from
 * another cell size: photoArea and rebaseOffset do that, and their results are what a caller puts
 * into Framing. All functions depend on their arguments alone and keep no state.
 */
#include "app/core/framing/framing_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace framing {
namespace {

constexpr double kFlatAngle = 0.01;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// A default QSizeF is -1 × -1 and a NaN side compares false, so both count as unknown here, like
// an empty size.
bool positive(QSizeF s) { return s.width() > 0 && s.height() > 0; }

}  // namespace

QSizeF coverSize(QSizeF photo, QSizeF area, bool extraPixel) {
  if (!positive(photo) || !positive(area)) return area;
  const double e = extraPixel ? 1.0 : 0.0;
  const double r = photo.width() / photo.height();
  const double W = area.width();
  const double H = area.height();
  // The area is wider in shape than the photo, so the width fits exactly and the height overflows;
  // otherwise the reverse. A 400 × 200 photo (r = 2) in a 100 × 100 area takes the second return:
  // 200 × 100, or 201 × 101 with the extra pixel.
  if (W / H > r) return {W + e, W / r + e};
  return {r * H + e, H + e};
}

bool turns(double degrees, SmallAngles rule) {
  return rule == SmallAngles::TurnWithoutZoom ? degrees != 0.0 : std::abs(degrees) > kFlatAngle;
}

double straightenZoom(QSizeF basis, double degrees, SmallAngles rule) {
  // The two comparisons differ at exactly 0.01°, where the screen already zooms and print does
  // not. Print's test matches turns(), so an angle it ignores brings no zoom either.
  const bool flat = rule == SmallAngles::TurnWithoutZoom ? std::abs(degrees) < kFlatAngle
                                                         : std::abs(degrees) <= kFlatAngle;
  if (flat || !positive(basis)) return 1.0;
  const double a = radians(degrees);
  const double ratio = std::max(basis.width() / basis.height(), basis.height() / basis.width());
  // A 200 × 100 basis at 30° gives 0.866 + 0.5 × 2 = 1.866.
  return std::abs(std::cos(a)) + std::abs(std::sin(a)) * ratio;
}

double minimumScale(bool cropLocked) { return cropLocked ? 1.0 : 0.5; }

double clampScale(double scale, bool cropLocked) { return std::clamp(scale, minimumScale(cropLocked), kMaxScale); }

QPointF clampOffset(QPointF offset, double scale, std::optional<QSizeF> cell, QSizeF photo, bool cropLocked) {
  if (!cell) return {0, 0};
  const double Vw = cell->width();
  const double Vh = cell->height();
  double maxX;
  double maxY;
  if (positive(photo)) {
    const double cover = std::max(Vw / photo.width(), Vh / photo.height());
    const double sw = photo.width() * cover * scale;
    const double sh = photo.height() * cover * scale;
    // With a 400 × 200 photo in a 100 × 100 cell at scale 1, cover is 0.5 and the photo measures
    // 200 × 100. Locked, it may move 50 sideways and 0 up or down. Unlocked, maxX is 150 - 20 =
    // 130, which leaves a strip 20 wide in view.
    if (cropLocked) {
      maxX = std::max(0.0, (sw - Vw) / 2);
      maxY = std::max(0.0, (sh - Vh) / 2);
    } else {
      maxX = std::max(0.0, (sw + Vw) / 2 - 0.2 * std::min(sw, Vw));
      maxY = std::max(0.0, (sh + Vh) / 2 - 0.2 * std::min(sh, Vh));
    }
  } else {
    // Without a photo size the photo is taken to fill the cell exactly at scale 1. The early
    // return is needed because abs() below would otherwise give a locked photo room to move at
    // scales under 1.
    if (cropLocked && scale <= 1) return {0, 0};
    const double e = std::abs(scale - 1);
    maxX = e * Vw / 2 + (cropLocked ? 0.0 : 0.8 * Vw);
    maxY = e * Vh / 2 + (cropLocked ? 0.0 : 0.8 * Vh);
  }
  return {std::clamp(offset.x(), -maxX, maxX), std::clamp(offset.y(), -maxY, maxY)};
}

bool hasExternalStroke(double stroke, double strokeExternal) { return strokeExternal >= 0.5 && stroke > 0; }

double externalStrokeInset(QSizeF cell, double stroke) {
  return stroke * std::min(cell.width(), cell.height()) * 0.1;
}

QSizeF photoArea(QSizeF cell, double stroke, double strokeExternal) {
  if (!hasExternalStroke(stroke, strokeExternal)) return cell;
  const double inset = externalStrokeInset(cell, stroke);
  if (!(inset > 0)) return cell;
  return {cell.width() - 2 * inset, cell.height() - 2 * inset};
}

QPointF scaleOffset(QPointF offset, QSizeF from, QSizeF to) {
  return {offset.x() * to.width() / from.width(), offset.y() * to.height() / from.height()};
}

QPointF rebaseOffset(QPointF offset, QSizeF from, QSizeF to, double stroke, double strokeExternal) {
  QSizeF a = from;
  QSizeF b = to;
  if (hasExternalStroke(stroke, strokeExternal)) {
    const double i = 2 * externalStrokeInset(from, stroke);
    const double j = 2 * externalStrokeInset(to, stroke);
    // The floor of 1 keeps the divisor in scaleOffset above zero when the band takes up the whole
    // cell.
    a = {std::max(1.0, from.width() - i), std::max(1.0, from.height() - i)};
    b = {std::max(1.0, to.width() - j), std::max(1.0, to.height() - j)};
  }
  return scaleOffset(offset, a, b);
}

Placement place(const Framing& f, const Rules& rules) {
  Placement p;
  p.fitted = coverSize(f.photo, f.area, rules.coverExtraPixel);
  p.scale = rules.clampStoredValues ? clampScale(f.scale, f.cropLocked) : f.scale;
  // The limit uses p.scale, not the stored scale, so that it fits the size really drawn.
  p.offset = rules.clampStoredValues ? clampOffset(f.offset, p.scale, f.cell, f.photo, f.cropLocked) : f.offset;
  p.rotationDeg = turns(f.rotationDeg, rules.smallAngles) ? f.rotationDeg : 0.0;
  const QSizeF basis = rules.zoomBasis == StraightenBasis::Cell ? f.cell : f.area;
  p.zoom = straightenZoom(basis, f.rotationDeg, rules.smallAngles);

  // Row-vector convention: the leftmost factor applies first.
  const double k = p.scale * p.zoom;
  // The move comes last, so the offset stays in area pixels and is neither scaled nor turned.
  p.transform = QTransform::fromScale(k, k) * QTransform().rotate(p.rotationDeg) *
                QTransform::fromTranslate(p.offset.x(), p.offset.y());
  return p;
}

// Scales the pixels to the fitted size, centres them on the origin for the transform, then shifts
// the origin to the area's corner. A photo of unknown size keeps factor 1.
QTransform Placement::photoToArea(QSizeF photo, QSizeF area) const {
  const double sx = positive(photo) ? fitted.width() / photo.width() : 1.0;
  const double sy = positive(photo) ? fitted.height() / photo.height() : 1.0;
  return QTransform::fromScale(sx, sy) * QTransform::fromTranslate(-fitted.width() / 2, -fitted.height() / 2) *
         transform * QTransform::fromTranslate(area.width() / 2, area.height() / 2);
}

}  // namespace framing
