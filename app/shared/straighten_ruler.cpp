#include "app/shared/straighten_ruler.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

StraightenRuler::StraightenRuler(QWidget* parent) : QWidget(parent), markerColor_(Qt::white) {
  setFixedHeight(kHeight);
  setCursor(Qt::SizeHorCursor);
}

void StraightenRuler::setValue(double degrees) {
  if (degrees == value_) return;
  value_ = degrees;
  update();
}

void StraightenRuler::setMarkerColor(const QColor& color) {
  if (color == markerColor_) return;
  markerColor_ = color;
  update();
}

void StraightenRuler::beginDrag() { dragValue_ = value_; }

void StraightenRuler::handleMove(double dx) {
  if (dx == 0) return;
  const double base = dragValue_.value_or(value_);
  const double raw = std::clamp(base - dx / kPixelsPerDegree, -kMaxDegrees, kMaxDegrees);
  dragValue_ = raw;
  // The snap changes only what is reported: the drag goes on from the raw angle.
  // The tolerance keeps sums of pixel steps that land on the zone's edge (0.3 + 0.1
  // is 0.39999999999999997 in binary) outside it, as the operator sees 0.4.
  const double shown = std::abs(raw) < kSnapDegrees - 1e-9 ? 0.0 : raw;
  if (onChanged) onChanged(shown);
}

void StraightenRuler::endDrag() { dragValue_.reset(); }

void StraightenRuler::mousePressEvent(QMouseEvent* event) {
  lastX_ = event->position().x();
  beginDrag();
  event->accept();
}

void StraightenRuler::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !dragValue_) return;
  const double x = event->position().x();
  const double dx = x - lastX_;
  lastX_ = x;
  handleMove(dx);
}

void StraightenRuler::mouseReleaseEvent(QMouseEvent* event) {
  endDrag();
  event->accept();
}

void StraightenRuler::mouseDoubleClickEvent(QMouseEvent* event) {
  // The double click stands for the second press: a drag may follow it.
  lastX_ = event->position().x();
  beginDrag();
  if (onReset) onReset();
  event->accept();
}

void StraightenRuler::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRuler(painter, width(), value_, markerColor_);
}

QList<StraightenRuler::Tick> StraightenRuler::ticks(double width, double value) {
  QList<Tick> out;
  const double c = width / 2;
  const double half = std::ceil(c / kPixelsPerDegree);
  const int first = static_cast<int>(std::floor(value - (half + 1)));
  const int last = static_cast<int>(std::ceil(value + half + 1));
  for (int i = first; i <= last; ++i) {
    if (i < -kMaxDegrees || i > kMaxDegrees) continue;
    const double x = (i - value) * kPixelsPerDegree + c;
    if (x < -2 || x > width + 2) continue;
    out.append({i, x, i % 5 == 0});
  }
  return out;
}

QFont StraightenRuler::numberFont(QFont base) {
  base.setPixelSize(8);
  return base;
}

std::optional<QRectF> StraightenRuler::numberRect(double width, const Tick& tick, const QFont& font) {
  const QFontMetricsF metrics(font);
  const double w = metrics.horizontalAdvance(QString::number(tick.degree));
  if (w > width - 2) return std::nullopt;
  // An end number is shifted in rather than cut or left out: "-15" and "15"
  // at the ends of the ruler still say where the range ends.
  const double left = std::clamp(tick.x - w / 2, 1.0, width - 1 - w);
  return QRectF(left, 12.5, w, metrics.height());
}

void StraightenRuler::paintRuler(QPainter& painter, double width, double value, const QColor& markerColor) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const double c = width / 2;

  const QFont font = numberFont(painter.font());
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  painter.setLayoutDirection(Qt::LeftToRight);  // tick numbers read left to right in both languages

  const QPen minor(QColor::fromRgbF(1, 1, 1, 0.28f), 1.0);
  const QPen major(QColor::fromRgbF(1, 1, 1, 0.60f), 1.2);
  for (const Tick& tick : ticks(width, value)) {
    const double x = tick.x;
    painter.setPen(tick.major ? major : minor);
    painter.drawLine(QPointF(x, 3), QPointF(x, 3 + (tick.major ? 9 : 5)));
    if (!tick.major) continue;
    if (const auto place = numberRect(width, tick, font)) {
      painter.setPen(QColor(255, 255, 255, 153));
      painter.drawText(QPointF(place->left(), place->top() + metrics.ascent()), QString::number(tick.degree));
    }
  }

  // The centre marker: a bar and a small triangle above it.
  painter.setPen(Qt::NoPen);
  QPainterPath bar;
  bar.addRoundedRect(QRectF(QPointF(c - 1, 1), QPointF(c + 1, 15)), 1, 1);
  painter.fillPath(bar, markerColor);
  QPainterPath triangle;
  triangle.moveTo(c - 4, 0);
  triangle.lineTo(c + 4, 0);
  triangle.lineTo(c, 5);
  triangle.closeSubpath();
  painter.fillPath(triangle, markerColor);
  painter.restore();
}
