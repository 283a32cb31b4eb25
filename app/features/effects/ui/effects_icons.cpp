/*
 * Turns a glyph value into strokes and fills on a painter. EffectsIcons::paint() has
 * PaintedIcons::beginGlyph prepare the painter for the box and colour, lets one case of the switch
 * draw the shape, then restores the painter. The straight arrows share a helper that adds shaft
 * and head to one path, so a single stroke draws both. icon() passes the same routine to
 * PaintedIcons::iconFrom, so an icon and a directly painted glyph have the same shape.
 */
#include "app/features/effects/ui/effects_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/shared/painted_icons.h"

namespace {

// Paths are drawn in a 24 by 24 box and scaled into the target.
constexpr auto arrowHead = &PaintedIcons::arrowHead;

// Normalises the direction before passing it to the head: (12, 12) to (12, 3) gives (0, -9),
// length 9, so (0, -1). With equal end points the length is 0; the division is skipped and the
// direction stays (0, 0).
void arrow(QPainterPath& path, QPointF from, QPointF to) {
  path.moveTo(from);
  path.lineTo(to);
  QPointF dir = to - from;
  const double len = std::hypot(dir.x(), dir.y());
  if (len > 0) dir /= len;
  arrowHead(path, to, dir, 5);
}

}  // namespace

void EffectsIcons::paint(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color) {
  // This return skips the restore() at the end, so beginGlyph must leave no saved state behind
  // when it returns false, and exactly one when it returns true.
  if (!PaintedIcons::beginGlyph(painter, box, color)) return;
  // Kept because the filled parts switch the pen off; the lock needs this one back for its
  // shackle.
  const QPen pen = painter.pen();
  QPainterPath path;
  switch (glyph) {
    case Glyph::Close:
      path.moveTo(6, 6);
      path.lineTo(18, 18);
      path.moveTo(18, 6);
      path.lineTo(6, 18);
      painter.drawPath(path);
      break;
    case Glyph::MagicWand: {
      path.moveTo(4, 20);
      path.lineTo(15, 9);
      painter.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap));
      painter.drawPath(path);
      painter.setPen(Qt::NoPen);
      painter.setBrush(color);
      // A four-pointed star: all four curves use the centre as control point, which pulls the
      // sides inward. For centre (18, 6) and radius 4.5 the top tip is (18, 1.5) and the right tip
      // (22.5, 6).
      auto sparkle = [&](QPointF c, double r) {
        QPainterPath s;
        s.moveTo(c.x(), c.y() - r);
        s.quadTo(c, QPointF(c.x() + r, c.y()));
        s.quadTo(c, QPointF(c.x(), c.y() + r));
        s.quadTo(c, QPointF(c.x() - r, c.y()));
        s.quadTo(c, QPointF(c.x(), c.y() - r));
        painter.drawPath(s);
      };
      sparkle({18, 6}, 4.5);
      sparkle({10, 4}, 2.5);
      sparkle({20, 14}, 2.5);
      break;
    }
    case Glyph::Fullscreen:
      path.moveTo(4, 9);
      path.lineTo(4, 4);
      path.lineTo(9, 4);
      path.moveTo(15, 4);
      path.lineTo(20, 4);
      path.lineTo(20, 9);
      path.moveTo(20, 15);
      path.lineTo(20, 20);
      path.lineTo(15, 20);
      path.moveTo(9, 20);
      path.lineTo(4, 20);
      path.lineTo(4, 15);
      painter.drawPath(path);
      break;
    case Glyph::LockClosed:
    case Glyph::LockOpen: {
      painter.setBrush(color);
      painter.setPen(Qt::NoPen);
      painter.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
      painter.setBrush(Qt::NoBrush);
      painter.setPen(pen);
      if (glyph == Glyph::LockClosed) {
        path.moveTo(8, 11);
        path.lineTo(8, 8);
        // Qt counts angles anticlockwise from three o'clock, so -180 from 180 runs clockwise from
        // (8, 8) over the top (12, 4) to (16, 8). The closed shackle then goes down to the body at
        // y 11; the open one ends at y 7, clear of it.
        path.arcTo(QRectF(8, 4, 8, 8), 180, -180);
        path.lineTo(16, 11);
      } else {
        path.moveTo(8, 11);
        path.lineTo(8, 8);
        path.arcTo(QRectF(8, 4, 8, 8), 180, -180);
        path.lineTo(16, 7);
      }
      painter.drawPath(path);
      break;
    }
    case Glyph::Portrait:
      painter.drawRoundedRect(QRectF(7, 3, 10, 18), 1.5, 1.5);
      break;
    case Glyph::Landscape:
      painter.drawRoundedRect(QRectF(3, 7, 18, 10), 1.5, 1.5);
      break;
    case Glyph::Move:
      arrow(path, {12, 12}, {12, 3});
      arrow(path, {12, 12}, {12, 21});
      arrow(path, {12, 12}, {3, 12});
      arrow(path, {12, 12}, {21, 12});
      painter.drawPath(path);
      break;
    case Glyph::ArrowLeft:
      arrow(path, {20, 12}, {4, 12});
      painter.drawPath(path);
      break;
    case Glyph::ArrowRight:
      arrow(path, {4, 12}, {20, 12});
      painter.drawPath(path);
      break;
    case Glyph::ArrowUp:
      arrow(path, {12, 20}, {12, 4});
      painter.drawPath(path);
      break;
    case Glyph::ArrowDown:
      arrow(path, {12, 4}, {12, 20});
      painter.drawPath(path);
      break;
    case Glyph::Centre:
      painter.drawEllipse(QPointF(12, 12), 7, 7);
      painter.setBrush(color);
      painter.setPen(Qt::NoPen);
      painter.drawEllipse(QPointF(12, 12), 2.5, 2.5);
      break;
    case Glyph::ChevronLeft:
      path.moveTo(15, 5);
      path.lineTo(8, 12);
      path.lineTo(15, 19);
      painter.drawPath(path);
      break;
    case Glyph::ChevronRight:
      path.moveTo(9, 5);
      path.lineTo(16, 12);
      path.lineTo(9, 19);
      painter.drawPath(path);
      break;
    case Glyph::ExpandMore:
      path.moveTo(6, 9);
      path.lineTo(12, 15);
      path.lineTo(18, 9);
      painter.drawPath(path);
      break;
    case Glyph::ExpandLess:
      path.moveTo(6, 15);
      path.lineTo(12, 9);
      path.lineTo(18, 15);
      painter.drawPath(path);
      break;
    case Glyph::Check:
      path.moveTo(5, 12.5);
      path.lineTo(10, 17.5);
      path.lineTo(19, 7);
      painter.drawPath(path);
      break;
    case Glyph::Tune:
      for (int i = 0; i < 3; ++i) {
        const double y = 6 + i * 6;
        const double knob = i == 1 ? 8 : (i == 0 ? 15 : 12);
        path.moveTo(4, y);
        path.lineTo(20, y);
        painter.drawPath(path);
        // Without clearing, the next pass would stroke this line again, across the knob just drawn
        // on it.
        path.clear();
        painter.setBrush(color);
        painter.drawEllipse(QPointF(knob, y), 2.2, 2.2);
        painter.setBrush(Qt::NoBrush);
      }
      break;
    case Glyph::Frame:
      painter.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
      painter.drawRect(QRectF(7, 7, 10, 10));
      break;
    case Glyph::Refresh:
      // The circle has centre (12, 12) and radius 7. The arc starts at 60 degrees and sweeps 290
      // anticlockwise to 350, leaving a gap of 70 degrees; the head sits at the starting point,
      // about (15.5, 5.9), with the sine subtracted because y grows downwards.
      path.arcMoveTo(QRectF(5, 5, 14, 14), 60);
      path.arcTo(QRectF(5, 5, 14, 14), 60, 290);
      painter.drawPath(path);
      path.clear();
      arrowHead(path, QPointF(12 + 7 * std::cos(M_PI / 3), 12 - 7 * std::sin(M_PI / 3)), QPointF(0.5, 0.86), 3.5);
      painter.drawPath(path);
      break;
  }
  painter.restore();
}

// The lambda holds the arguments by reference, so iconFrom has to finish with it before this
// returns.
QIcon EffectsIcons::icon(Glyph glyph, const QColor& color, int size) {
  return PaintedIcons::iconFrom(size, [&](QPainter& painter, const QRectF& box) { paint(painter, glyph, box, color); });
}
