/*
 * Maps between a pointer position, a fraction of the track and a value in a range, and paints the
 * result. A press or drag goes through report and valueAtX to the owner's callback; the thumb
 * follows when the owner passes the value back through setValue. Painting uses xForValue, the
 * reverse mapping, with the same inset and the same mirroring for right-to-left layouts. The two
 * mappings must change together, or the thumb leaves the pointer.
 */
#include "app/shared/value_slider.h"

#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/core/theme/app_theme.h"

ValueSlider::ValueSlider(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void ValueSlider::setRange(double min, double max, std::optional<int> divisions) {
  min_ = min;
  // Keeps min_ <= max_, which std::clamp requires; a maximum below the minimum collapses the range
  // to the minimum.
  max_ = std::max(min, max);
  divisions_ = divisions && *divisions > 0 ? divisions : std::nullopt;
  // Brings the present value into the new range; a value already inside it stays as it is and is
  // not snapped to the steps.
  setValue(value_);
}

void ValueSlider::setValue(double value) {
  // NaN is caught first because std::clamp would pass it through, and NaN differs even from
  // itself, so the comparison below would repaint on each call.
  const double shown = std::isnan(value) ? min_ : std::clamp(value, min_, max_);
  if (shown == value_) return;
  value_ = shown;
  update();
}

void ValueSlider::setLook(const Look& look) {
  look_ = look;
  updateGeometry();
  update();
}

// Snaps the fraction, not the value, so the steps count from min. With 0 to 200 in 10 divisions, t
// = 0.37 becomes round(3.7) / 10 = 0.4 and gives 80.
double ValueSlider::valueAt(double t, double min, double max, std::optional<int> divisions) {
  t = std::clamp(std::isnan(t) ? 0.0 : t, 0.0, 1.0);
  if (divisions && *divisions > 0) t = std::round(t * *divisions) / *divisions;
  // Returns max itself, so that rounding in the sum cannot miss the end of the range.
  if (t >= 1.0) return max;
  return min + (max - min) * t;
}

// Room at both ends for the thumb or the rounded bar end, with 2 pixels to spare: the default look
// gives max(6, 1) + 2 = 8.
double ValueSlider::inset() const { return std::max(look_.thumbRadius, look_.trackHeight / 2) + 2; }

double ValueSlider::valueAtX(double x) const {
  const double span = width() - 2 * inset();
  // A widget narrower than its two insets has no span to divide by and counts as fraction 0. At
  // width 120 with inset 8, x = 34 gives 26 / 104 = 0.25, or 0.75 when mirrored.
  double t = span > 0 ? (x - inset()) / span : 0;
  if (layoutDirection() == Qt::RightToLeft) t = 1 - t;
  return valueAt(t, min_, max_, divisions_);
}

double ValueSlider::xForValue(double value) const {
  const double span = width() - 2 * inset();
  // An empty range would divide by zero; its thumb rests at the minimum's end.
  double t = max_ > min_ ? (std::clamp(value, min_, max_) - min_) / (max_ - min_) : 0;
  if (layoutDirection() == Qt::RightToLeft) t = 1 - t;
  return inset() + t * span;
}

QSize ValueSlider::sizeHint() const { return {120, look_.height}; }

void ValueSlider::report(double x) {
  const double v = valueAtX(x);
  // Compares with the last value sent, not the one shown, so pointer moves within one step stay
  // silent even if the owner has not set the value.
  if (v == lastReported_) return;
  lastReported_ = v;
  if (onChanged) onChanged(v);
}

void ValueSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) return QWidget::mousePressEvent(event);
  dragging_ = true;
  // Starting from the shown value means that a press which maps to exactly that value reports
  // nothing.
  lastReported_ = value_;
  report(event->position().x());
  event->accept();
}

void ValueSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseMoveEvent(event);
  report(event->position().x());
  event->accept();
}

void ValueSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  event->accept();
  // Runs after a press even if no new value was reported, so an owner must not count on an
  // onChanged before it.
  if (onChangeEnd) onChangeEnd();
}

void ValueSlider::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange ||
      event->type() == QEvent::LayoutDirectionChange)
    update();
  QWidget::changeEvent(event);
}

void ValueSlider::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double cy = height() / 2.0;
  const double left = inset();
  const double right = width() - inset();
  const double thumbX = xForValue(value_);
  const double h = look_.trackHeight;
  const double opacity = isEnabled() ? 1.0 : 0.38;

  if (look_.track == Track::Gradient) {
    // Half a bar height longer at both ends, so the centres of the rounded ends fall on the
    // thumb's extreme positions.
    const QRectF bar(left - h / 2, cy - h / 2, right - left + h, h);
    // A soft shadow under the bar.
    for (int i = 3; i >= 1; --i) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 10));
      p.drawRoundedRect(bar.adjusted(-i * 0.5, -i * 0.5 + 1, i * 0.5, i * 0.5 + 1), h / 2 + i * 0.5, h / 2 + i * 0.5);
    }
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    const auto& colors = look_.gradient;
    for (int i = 0; i < colors.size(); ++i) {
      QColor c = colors[i];
      c.setAlphaF(c.alphaF() * opacity);
      // Spreads the colours evenly: three land at 0, 0.5 and 1. A single colour is placed at 0,
      // since the division would be by zero.
      gradient.setColorAt(colors.size() == 1 ? 0.0 : double(i) / (colors.size() - 1), c);
    }
    p.setBrush(gradient);
    p.drawRoundedRect(bar, h / 2, h / 2);
  } else {
    const QColor active = AppTheme::withOpacity(theme.colors.primary, opacity);
    const QColor inactive = AppTheme::withOpacity(theme.colors.outline, 0.3 * opacity);
    p.setPen(Qt::NoPen);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF whole(left, cy - h / 2, right - left, h);
    p.setBrush(inactive);
    p.drawRoundedRect(whole, h / 2, h / 2);
    // The active part runs from the minimum's end to the thumb, and that end is the right one in a
    // right-to-left layout.
    const QRectF done = rtl ? QRectF(thumbX, cy - h / 2, right - thumbX, h) : QRectF(left, cy - h / 2, thumbX - left, h);
    p.setBrush(active);
    p.drawRoundedRect(done, h / 2, h / 2);
  }

  const double r = look_.thumbRadius;
  const QPointF c(thumbX, cy);
  if (look_.whiteThumb) {
    // Shadow (black at 35 %, blurred, 1 down), white disc, faint black outline.
    for (int i = 4; i >= 0; --i) {
      p.setPen(Qt::NoPen);
      // Five overlapping discs add up to the soft edge, so one disc takes a fifth of the darkness:
      // 255 * 0.35 / 5 is 17.85, cut to alpha 17 when enabled.
      p.setBrush(QColor(0, 0, 0, static_cast<int>(255 * 0.35 / 5 * opacity)));
      p.drawEllipse(c + QPointF(0, 1), r + i * 0.75, r + i * 0.75);
    }
    p.setBrush(Qt::white);
    p.drawEllipse(c, r, r);
    p.setPen(QPen(QColor(0, 0, 0, static_cast<int>(255 * 0.18)), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel smaller, so that the 1-pixel pen stays inside the white disc.
    p.drawEllipse(c, r - 0.5, r - 0.5);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(theme.colors.primary, opacity));
    p.drawEllipse(c, r, r);
  }
}
