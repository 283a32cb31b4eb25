/*
 * Draws a square pad with a knob and turns pointer positions into x and y values. A left press or
 * drag goes through handle() to onPositionChanged and leaves x_ and y_ alone; the knob moves when
 * the owner calls setPosition().
 */
#include "app/features/effects/ui/position_pad.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/core/theme/app_theme.h"
#include "app/shared/app_icon.h"

PositionPad::PositionPad(QWidget* parent) : QWidget(parent) {
  setFixedSize(kSize, kSize);
  setCursor(Qt::OpenHandCursor);
  setLayoutDirection(Qt::LeftToRight);
}

// Clamping comes before the comparison, so passing 1.5 while x_ is already 1 causes no repaint. No
// callback is made, so the owner can call this from onPositionChanged without a loop.
void PositionPad::setPosition(double x, double y) {
  x = std::clamp(x, -1.0, 1.0);
  y = std::clamp(y, -1.0, 1.0);
  if (x == x_ && y == y_) return;
  x_ = x;
  y_ = y;
  update();
}

// The centre, 66, maps to 0 and 99 maps to (99 - 66) / 66 = 0.5. A drag that leaves the pad stays
// at -1 or 1.
QPointF PositionPad::positionAt(QPointF local) {
  constexpr double half = kSize / 2.0;
  return {std::clamp((local.x() - half) / half, -1.0, 1.0), std::clamp((local.y() - half) / half, -1.0, 1.0)};
}

QPointF PositionPad::knobCentre() const {
  // Placed as an alignment: -1 against one edge, 1 against the other.
  const double travel = (kSize - kKnob) / 2.0;
  // The travel is (132 - 28) / 2 = 52, so x_ = 1 puts the centre at 118 and the knob's edge
  // exactly at 132.
  return {kSize / 2.0 + x_ * travel, kSize / 2.0 + y_ * travel};
}

void PositionPad::handle(QPointF local) {
  const QPointF p = positionAt(local);
  if (onPositionChanged) onPositionChanged(p.x(), p.y());
}

void PositionPad::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Moves are reported only after a left press has set this flag.
  dragging_ = true;
  handle(event->position());
  event->accept();
}

void PositionPad::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  handle(event->position());
  event->accept();
}

void PositionPad::mouseReleaseEvent(QMouseEvent* event) {
  // The release of any button ends the drag.
  dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

void PositionPad::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(event);
}

void PositionPad::paintEvent(QPaintEvent*) {
  const ColorScheme& c = AppTheme::of(this).colors;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(AppTheme::withOpacity(c.outline, 0.3), 1));
  p.setBrush(AppTheme::withOpacity(c.surfaceContainerHighest, 0.5));
  p.drawRoundedRect(box, 12, 12);
  p.setPen(QPen(AppTheme::withOpacity(c.outline, 0.2), 1));
  p.drawLine(QPointF(box.left() + 8, kSize / 2.0), QPointF(box.right() - 8, kSize / 2.0));
  p.drawLine(QPointF(kSize / 2.0, box.top() + 8), QPointF(kSize / 2.0, box.bottom() - 8));
  const QPointF centre = knobCentre();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawEllipse(centre + QPointF(0, 1.5), kKnob / 2.0, kKnob / 2.0);
  p.setBrush(c.primary);
  p.drawEllipse(centre, kKnob / 2.0, kKnob / 2.0);
  paintAppIcon(p, "open_with", QRectF(centre.x() - 8, centre.y() - 8, 16, 16), Qt::white);
}
