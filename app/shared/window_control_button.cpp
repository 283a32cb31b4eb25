/*
 * Paints a title-bar button whose look depends on one number, the hover amount, and runs a
 * callback on a completed left click. Entering and leaving start an animation that moves this
 * number between 0 and 1, and each step schedules a repaint that derives the colours from it. A
 * press sets a flag which the release consumes; a double click clears it.
 */
#include "app/shared/window_control_button.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/core/theme/app_theme.h"
#include "app/shared/app_icon.h"

namespace {

const QColor kCloseRed(0xE8, 0x11, 0x23);

// Blends linearly per channel, alpha included: t = 0 gives a, t = 1 gives b.
QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

}  // namespace

WindowControlButton::WindowControlButton(const char* icon, const QString& tooltip,
                                         std::function<void()> onPressed, bool isClose, QWidget* parent)
    : QWidget(parent), icon_(icon), onPressed_(std::move(onPressed)), isClose_(isClose) {
  setFixedSize(kWidth, kHeight);
  setToolTip(tooltip);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  animation_.setDuration(kHoverMs);
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    hover_ = v.toDouble();
    update();
  });
}

QColor WindowControlButton::backgroundColor() const {
  const AppTheme& theme = AppTheme::of(this);
  const QColor hot = isClose_ ? kCloseRed : AppTheme::withOpacity(theme.colors.onSurface, 0.1);
  // The resting colour is the hover colour at alpha 0, so the fade changes opacity alone. Blending
  // from plain transparent black would darken the red on the way.
  QColor clear = hot;
  clear.setAlphaF(0);
  return mix(clear, hot, hover_);
}

QColor WindowControlButton::iconColor() const {
  const QColor normal = AppTheme::of(this).colors.onSurface;
  return isClose_ ? mix(normal, Qt::white, hover_) : normal;
}

void WindowControlButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), backgroundColor());
  const QRectF box((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
  if (!isClose_ || hover_ <= 0.0 || hover_ >= 1.0) {
    paintAppIcon(p, icon_, box, iconColor());
    return;
  }
  // Mid-animation the close icon fades to white: two cached colours blended,
  // not a new picture for every step.
  const QColor normal = AppTheme::of(this).colors.onSurface;
  // The two weights add up to 1: at hover 0.25 the normal icon is drawn at 0.75 and the white one
  // at 0.25.
  p.setOpacity(1.0 - hover_);
  paintAppIcon(p, icon_, box, normal);
  p.setOpacity(hover_);
  paintAppIcon(p, icon_, box, Qt::white);
}

void WindowControlButton::animateTo(double target) {
  animation_.stop();
  // Starts from the present amount, so a pointer leaving halfway turns the fade back without a
  // jump; the way back still takes the full duration.
  animation_.setStartValue(hover_);
  animation_.setEndValue(target);
  animation_.start();
}

void WindowControlButton::enterEvent(QEnterEvent* event) {
  animateTo(1.0);
  QWidget::enterEvent(event);
}

void WindowControlButton::leaveEvent(QEvent* event) {
  animateTo(0.0);
  QWidget::leaveEvent(event);
}

void WindowControlButton::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  // Accepting keeps the press from passing on to the parent widget.
  event->accept();
}

void WindowControlButton::mouseReleaseEvent(QMouseEvent* event) {
  const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  // Cleared before the callback, which comes last, so nothing in this button is touched after the
  // owner's code has run.
  pressed_ = false;
  event->accept();
  if (tap && onPressed_) onPressed_();
}

void WindowControlButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends this in place of the second press, and a release follows; with the flag down that
  // release is no tap.
  pressed_ = false;
  event->accept();
}
