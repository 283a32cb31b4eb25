/*
 * Draws a two-state switch and turns a left click into a request for the opposite state. The click
 * runs the owner's callback and leaves the stored flag alone, so the thumb moves when the owner
 * calls setChecked, which schedules the repaint. Sizes in the painting follow the same scale as
 * the fixed widget size.
 */
#include "app/shared/toggle_switch.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "app/core/theme/app_theme.h"

ToggleSwitch::ToggleSwitch(double scale, QWidget* parent) : QWidget(parent), scale_(scale) {
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

QSize ToggleSwitch::sizeHint() const {
  // Rounded to whole pixels: at scale 0.8 the 52 by 32 switch gives 41.6 by 25.6, so 42 by 26.
  return {static_cast<int>(std::lround(kWidth * scale_)), static_cast<int>(std::lround(kHeight * scale_))};
}

// Does not call onToggled, so an owner can set the value from inside that callback without a loop.
void ToggleSwitch::setChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  update();
}

void ToggleSwitch::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the switch cancels the click.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !isEnabled())
    return QWidget::mouseReleaseEvent(event);
  event->accept();
  if (onToggled) onToggled(!checked_);
}

void ToggleSwitch::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(event);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  const ColorScheme& c = AppTheme::of(this).colors;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double radius = track.height() / 2;
  const double opacity = isEnabled() ? 1.0 : 0.38;
  if (checked_) {
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(c.primary, opacity));
  } else {
    p.setPen(QPen(AppTheme::withOpacity(c.outline, opacity), 2 * scale_));
    p.setBrush(AppTheme::withOpacity(c.surfaceContainerHighest, opacity));
  }
  p.drawRoundedRect(track.adjusted(scale_, scale_, -scale_, -scale_), radius, radius);
  // The thumb: large and light when on, small and outline-coloured when off.
  const double thumb = checked_ ? 12 * scale_ : 8 * scale_;
  // At scale 1 the track spans 1 to 51 with radius 15, so the thumb's centre is at x 36 when on
  // and 16 when off.
  const QPointF centre(checked_ ? track.right() - radius : track.left() + radius, track.center().y());
  p.setPen(Qt::NoPen);
  p.setBrush(checked_ ? AppTheme::withOpacity(c.onPrimary, opacity) : AppTheme::withOpacity(c.outline, opacity));
  p.drawEllipse(centre, thumb, thumb);
}
