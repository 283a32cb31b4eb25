#include "app/features/frame_designer/presentation/design_canvas_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/shared/painted_icons.h"

namespace {

// Paths are drawn in a 24 by 24 box and scaled into the target.
constexpr auto arrowHead = &PaintedIcons::arrowHead;

// Three quarters of a circle turning clockwise from its right side to its top,
// where the arrow head points on to the right.
void rotateArrow(QPainterPath& path) {
  const QRectF circle(5, 6, 14, 14);
  path.arcMoveTo(circle, 0);
  path.arcTo(circle, 0, -270);
  arrowHead(path, QPointF(12, 6), QPointF(1, 0), 3.5);
}

}  // namespace

void DesignCanvasIcons::paint(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color) {
  if (!PaintedIcons::beginGlyph(painter, box, color)) return;
  QPainterPath path;
  switch (glyph) {
    case Glyph::RotateLeft:
      // The clockwise arrow mirrored about the vertical middle.
      painter.translate(24, 0);
      painter.scale(-1, 1);
      [[fallthrough]];
    case Glyph::RotateRight:
      rotateArrow(path);
      break;
    case Glyph::Resize:
      path.moveTo(6, 18);
      path.lineTo(18, 6);
      arrowHead(path, QPointF(18, 6), QPointF(M_SQRT1_2, -M_SQRT1_2), 4);
      arrowHead(path, QPointF(6, 18), QPointF(-M_SQRT1_2, M_SQRT1_2), 4);
      break;
  }
  painter.drawPath(path);
  painter.restore();
}

QIcon DesignCanvasIcons::icon(Glyph glyph, const QColor& color, int size) {
  return PaintedIcons::iconFrom(size, [=](QPainter& p, const QRectF& box) { paint(p, glyph, box, color); });
}
