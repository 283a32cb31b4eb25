// Where a knob position of the position pad puts photos inside their magnet
// cells: the pan offset that brings the same relative part of every photo of
// one orientation into view (x = 1 shows the right edge, y = 1 the bottom edge,
// 0 centres). Pure functions over photo values.
#pragma once

#include <QList>
#include <QPointF>
#include <optional>

#include "app/core/models/image_item.h"

// The orientation the pad moves: portrait photos (narrower than high), or
// landscape and square photos.
enum class PosTarget { portrait, landscape };

class GlobalPosition {
 public:
  GlobalPosition() = delete;

  // Changes smaller than this squared distance (0.1 pixel) replace no photo.
  static constexpr double kMinSquaredMove = 0.01;

  // The new offset of `photo` for the knob at (x, y); none when the photo is
  // not of the target orientation, has no usable cell or photo size, or would
  // move by 0.1 pixel or less.
  static std::optional<QPointF> newOffset(const ImageItem& photo, PosTarget target, double x, double y);
  // The photos of `photos` that change, each with only its offset replaced, in list order.
  static QList<ImageItem> apply(const QList<ImageItem>& photos, PosTarget target, double x, double y);
};
