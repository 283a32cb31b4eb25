// The framed photo cell's box, shared by the cell's pieces that size, repaint or paint it.
#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include "app/features/framed_photo/interactive_framed_image.h"

// The magnet-shaped box the photo is drawn in; it hands its events to the cell.
class InteractiveFramedImage::Box : public QWidget {
 public:
  explicit Box(InteractiveFramedImage* cell) : QWidget(nullptr), cell_(cell) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    cell_->paintBox(painter);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    cell_->onBoxResized(QSizeF(size()));
  }
  void mousePressEvent(QMouseEvent* event) override { cell_->boxMousePress(event); }
  void mouseMoveEvent(QMouseEvent* event) override { cell_->boxMouseMove(event); }
  void mouseReleaseEvent(QMouseEvent* event) override { cell_->boxMouseRelease(event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { cell_->boxMouseDoubleClick(event); }
  void wheelEvent(QWheelEvent* event) override { cell_->boxWheel(event); }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::NativeGesture && cell_->boxNativeGesture(event)) return true;
    return QWidget::event(event);
  }

 private:
  InteractiveFramedImage* cell_;
};
