#include "app/shared/straighten_bar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

StraightenBar::StraightenBar(QWidget* parent) : QWidget(parent), ruler_(new StraightenRuler(this)) {
  setFixedHeight(kHeight);
  applyWidth();
}

void StraightenBar::setValue(double degrees) {
  if (degrees == ruler_->value()) return;
  ruler_->setValue(degrees);
  update();
}

QString StraightenBar::angleLabel(double degrees) {
  return QString::number(degrees, 'f', 1) + QChar(0x00B0);
}

// Clicks on the label or the band's ends neither pan the photo nor tap it.
void StraightenBar::mousePressEvent(QMouseEvent* event) { event->accept(); }
void StraightenBar::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void StraightenBar::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void StraightenBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyWidth();
}

void StraightenBar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) applyWidth();
  QWidget::changeEvent(event);
}

QFont StraightenBar::labelFont() const {
  QFont font = this->font();
  font.setPixelSize(9);
  font.setWeight(QFont::DemiBold);
  return font;
}

QRect StraightenBar::labelRect() const {
  // The widest text with a pixel of air on each side.
  const double widest = QFontMetricsF(labelFont()).horizontalAdvance(angleLabel(-StraightenRuler::kMaxDegrees));
  const int labelWidth = static_cast<int>(std::ceil(widest)) + 2;
  const int x = layoutDirection() == Qt::RightToLeft ? width() - kPadding - labelWidth : kPadding;
  return {x, 0, labelWidth, kHeight};
}

void StraightenBar::applyWidth() {
  const bool empty = isEmpty();
  setAttribute(Qt::WA_TransparentForMouseEvents, empty);
  ruler_->setVisible(!empty);
  // In reading order: the label, then the ruler over the rest of the row.
  const QRect label = labelRect();
  const int rulerWidth = std::max(0, width() - 2 * kPadding - label.width());
  const int x = layoutDirection() == Qt::RightToLeft ? kPadding : label.right() + 1;
  ruler_->setGeometry(x, 0, rulerWidth, kHeight);
  update();
}

void StraightenBar::paintEvent(QPaintEvent*) {
  if (isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath band;
  band.addRoundedRect(QRectF(rect()), kHeight / 2.0, kHeight / 2.0);
  painter.fillPath(band, QColor::fromRgbF(0, 0, 0, 0.38f));

  painter.setFont(labelFont());
  painter.setPen(Qt::white);
  // A number reads left to right in both languages: "-5.7°", never "5.7°-".
  painter.setLayoutDirection(Qt::LeftToRight);
  painter.drawText(labelRect(), Qt::AlignCenter, angleLabel(ruler_->value()));
}
