/*
 * Puts a proxy over the platform style that paints the check box indicator itself and passes other
 * primitives on. Its colours come from the palette in the style option, so the boxes follow
 * whatever palette the widget has.
 */
#include "app/core/theme/app_style.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

void AppStyle::install() {
  QStyle* current = QApplication::style();
  // Under an application style sheet Qt wraps the style and makes it a child of the wrapper, so
  // the cast alone would miss it.
  if (qobject_cast<AppStyle*>(current) || current->findChild<AppStyle*>()) return;
  QApplication::setStyle(new AppStyle());
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  if (element != PE_IndicatorCheckBox) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // The platform style outlines the box in a shade of the window colour,
  // which disappears on a dark window; the theme's roles show on both.
  const QPalette& pal = option->palette;
  const bool enabled = option->state & State_Enabled;
  // A partly checked box is filled like a checked one; only the mark inside differs.
  const bool on = option->state & (State_On | State_NoChange);
  QColor ink = on ? pal.color(QPalette::Highlight) : pal.color(QPalette::PlaceholderText);
  if (!enabled) ink = pal.color(QPalette::Disabled, QPalette::Text);
  // The 2 px pen is centred on the edge, so an inset of 1.5 puts the stroke from 0.5 to 2.5,
  // inside the rectangle.
  const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(ink, 2));
  painter->setBrush(on ? QBrush(ink) : QBrush(Qt::NoBrush));
  painter->drawRoundedRect(box, 2, 2);
  if (option->state & State_On) {
    QPainterPath tick;
    // The points are fractions of the box, so the tick scales with it: a 20 px indicator leaves a
    // box of 17, and the stroke starts at about (5.2, 10.3).
    tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
    tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
    painter->setPen(QPen(pal.color(QPalette::HighlightedText), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(tick);
  } else if (option->state & State_NoChange) {
    painter->setPen(QPen(pal.color(QPalette::HighlightedText), 2, Qt::SolidLine, Qt::RoundCap));
    painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
                      QPointF(box.right() - box.width() * 0.25, box.center().y()));
  }
  painter->restore();
}
