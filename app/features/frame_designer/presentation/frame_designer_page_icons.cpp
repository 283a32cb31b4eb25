/*
 * Draws the designer's icons as vector strokes, so they can be made in any size and colour.
 * paint() has PaintedIcons prepare the painter for the target box, then draws one glyph in fixed
 * coordinates that run from 3 to 21 on both axes. icon() wraps paint() in a callback, so a QIcon
 * and a direct painting share the same shapes. A new glyph needs a case in the switch and
 * coordinates in that same range.
 */
#include "app/features/frame_designer/presentation/frame_designer_page_icons.h"

#include <QPainter>
#include <QPainterPath>

#include "app/shared/painted_icons.h"

namespace {

// Two sheets, the upper one at the top-left; `filledUpper` fills the upper,
// otherwise the lower one is filled and the upper drawn over it.
void stackedSheets(QPainter& painter, bool filledUpper, const QColor& color) {
  // The sheets overlap in the square from 9 to 15. The upper one must be drawn last in both
  // branches, so that its fill hides the lower sheet's corner.
  const QRectF lower(9, 9, 11, 11), upper(4, 4, 11, 11);
  if (filledUpper) {
    painter.drawRect(lower);
    painter.setBrush(color);
    painter.drawRect(upper);
  } else {
    painter.setBrush(color);
    painter.drawRect(lower);
    painter.setBrush(Qt::white);
    painter.drawRect(upper);
  }
}

}  // namespace

void FrameDesignerPageIcons::paint(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color) {
  // On false nothing is drawn and restore() is not reached; the restore() at the end relies on
  // beginGlyph having saved the painter's state.
  if (!PaintedIcons::beginGlyph(painter, box, color)) return;
  switch (glyph) {
    case Glyph::Swap:
      painter.drawLine(QPointF(4, 8), QPointF(19, 8));
      painter.drawPolyline(QPolygonF{{15, 4}, {19, 8}, {15, 12}});
      painter.drawLine(QPointF(20, 16), QPointF(5, 16));
      painter.drawPolyline(QPolygonF{{9, 12}, {5, 16}, {9, 20}});
      break;
    case Glyph::GridOff:
      painter.drawLine(QPointF(3, 3), QPointF(21, 21));
      // Only the stroke is particular to GridOff; the grid itself comes from the next case.
      [[fallthrough]];
    case Glyph::GridOn:
      painter.drawRect(QRectF(4, 4, 16, 16));
      // Thirds of the 16-unit square that starts at 4: 4 + 16/3 is 9.33 and 4 + 32/3 is 14.67.
      painter.drawLine(QPointF(9.33, 4), QPointF(9.33, 20));
      painter.drawLine(QPointF(14.67, 4), QPointF(14.67, 20));
      painter.drawLine(QPointF(4, 9.33), QPointF(20, 9.33));
      painter.drawLine(QPointF(4, 14.67), QPointF(20, 14.67));
      break;
    case Glyph::Download:
      painter.drawLine(QPointF(12, 4), QPointF(12, 15));
      painter.drawPolyline(QPolygonF{{7, 10}, {12, 15}, {17, 10}});
      painter.drawPolyline(QPolygonF{{4, 15}, {4, 20}, {20, 20}, {20, 15}});
      break;
    case Glyph::Category:
      painter.drawRect(QRectF(4, 4, 7, 7));
      painter.drawEllipse(QRectF(13, 4, 7, 7));
      painter.drawEllipse(QRectF(4, 13, 7, 7));
      painter.drawRect(QRectF(13, 13, 7, 7));
      break;
    case Glyph::TextFields:
      painter.drawLine(QPointF(3, 5), QPointF(14, 5));
      painter.drawLine(QPointF(8.5, 5), QPointF(8.5, 20));
      painter.drawLine(QPointF(13, 11), QPointF(21, 11));
      painter.drawLine(QPointF(17, 11), QPointF(17, 20));
      break;
    case Glyph::Pointer: {
      QPainterPath arrow;
      arrow.moveTo(6, 3);
      arrow.lineTo(6, 19);
      arrow.lineTo(10, 15);
      arrow.lineTo(13, 21);
      arrow.lineTo(15.5, 20);
      arrow.lineTo(12.5, 14);
      arrow.lineTo(18, 14);
      arrow.closeSubpath();
      painter.drawPath(arrow);
      break;
    }
    case Glyph::Copy:
      painter.drawRoundedRect(QRectF(8, 8, 12, 13), 1.5, 1.5);
      painter.drawPolyline(QPolygonF{{5, 16}, {4, 16}, {4, 3}, {16, 3}, {16, 4}});
      break;
    case Glyph::BringToFront:
      stackedSheets(painter, true, color);
      break;
    case Glyph::SendToBack:
      stackedSheets(painter, false, color);
      break;
  }
  painter.restore();
}

QIcon FrameDesignerPageIcons::icon(Glyph glyph, const QColor& color, int size) {
  // Captures by value, so the callback does not depend on the caller's `color` reference.
  return PaintedIcons::iconFrom(size, [=](QPainter& p, const QRectF& box) { paint(p, glyph, box, color); });
}
