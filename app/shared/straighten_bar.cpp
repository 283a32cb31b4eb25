#include "app/shared/straighten_bar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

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
  if (event->type() == QEvent::LayoutDirectionChange) applyWidth();
  QWidget::changeEvent(event);
}

void StraightenBar::applyWidth() {
  const bool empty = isEmpty();
  setAttribute(Qt::WA_TransparentForMouseEvents, empty);
  ruler_->setVisible(!empty);
  // In reading order: the label, then the ruler over the rest of the row.
  const int rulerWidth = std::max(0, width() - 2 * kPadding - kLabelWidth);
  const int x = layoutDirection() == Qt::RightToLeft ? kPadding : kPadding + kLabelWidth;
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

  const int labelX = layoutDirection() == Qt::RightToLeft ? width() - kPadding - kLabelWidth : kPadding;
  QFont font = painter.font();
  font.setPixelSize(9);
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // A number reads left to right in both languages: "-5.7°", never "5.7°-".
  painter.setLayoutDirection(Qt::LeftToRight);
  painter.drawText(QRect(labelX, 0, kLabelWidth, kHeight), Qt::AlignCenter, angleLabel(ruler_->value()));
}
