// The framed photo cell's gestures: the press, drag, tap and double click, the wheel and the pinch.
#include "app/features/framed_photo/interactive_framed_image.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <cmath>

// With a double-click interval of 500 ms, the tap fires after 760 ms.
int InteractiveFramedImage::singleTapDelayMs() { return QApplication::doubleClickInterval() + kTapDelayMs; }

void InteractiveFramedImage::boxMousePress(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  pressed_ = true;
  dragging_ = false;
  pressPos_ = lastPos_ = event->position();
  // A drag updates with a gesture scale of 1.0, so the start scale must be the current one or
  // panning would jump to an old zoom.
  if (working_.isEditMode) scaleStart_ = working_.imageScale;
  event->accept();
}

void InteractiveFramedImage::boxMouseMove(QMouseEvent* event) {
  if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
    event->ignore();
    return;
  }
  const QPointF pos = event->position();
  if (!dragging_) {
    // Smaller movements leave the press a tap, so a slightly shaky click still counts.
    if ((pos - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
    dragging_ = true;
    tapTimer_.stop();
    lastPos_ = pressPos_;  // the whole movement since the press counts
  }
  const QPointF delta = pos - lastPos_;
  lastPos_ = pos;
  if (working_.isEditMode) scaleGestureUpdate(1.0, delta);
}

void InteractiveFramedImage::boxMouseRelease(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // Qt sends press, release, double click, release; that last release must not start a tap.
  const bool tap = pressed_ && !dragging_ && !releaseEndsDoubleClick_;
  pressed_ = false;
  dragging_ = false;
  releaseEndsDoubleClick_ = false;
  // A later single tap replaces a pending one.
  if (tap)
    tapTimer_.start(singleTapDelayMs(), [this] {
      if (onTap_) onTap_();
    });
}

bool InteractiveFramedImage::firePendingTap() {
  if (!tapTimer_.isActive()) return false;
  // Stopped before the callback, so the same tap cannot run twice.
  tapTimer_.stop();
  if (onTap_) onTap_();
  return true;
}

void InteractiveFramedImage::boxMouseDoubleClick(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // Cancels the tap left by the first click, so a double click toggles edit mode without also
  // calling onTap_.
  tapTimer_.stop();
  pressed_ = false;
  dragging_ = false;
  releaseEndsDoubleClick_ = true;
  toggleEditMode();
}

void InteractiveFramedImage::scaleGestureUpdate(double gestureScale, QPointF focalDelta) {
  if (!working_.isEditMode) return;
  // The scale is clamped first because the offset's limits depend on it.
  const double s = framing::clampScale(scaleStart_ * gestureScale, working_.cropLocked);
  const QPointF o = clampOffset(working_.imageOffset + focalDelta, s);
  updateImageScaleAndOffset(o, s);
}

void InteractiveFramedImage::boxWheel(QWheelEvent* event) {
  if (!working_.isEditMode) {
    event->ignore();  // the scroll view around the cell scrolls
    return;
  }
  event->accept();
  // Positive dy scrolls down, which zooms out.
  double dy = 0;
  // Pixel deltas from touchpads are used as they are; wheels report only angles, 120 per notch.
  if (!event->pixelDelta().isNull())
    dy = -event->pixelDelta().y();
  else
    dy = -event->angleDelta().y() / 120.0 * kWheelPixelsPerNotch;
  if (dy == 0) return;
  // One notch up gives dy = -100 and a factor of exp(0.05), about 1.051. The exponential makes a
  // notch down undo it exactly, unless a clamp stepped in.
  const double s = framing::clampScale(working_.imageScale * std::exp(-dy * kWheelZoomPerPixel), working_.cropLocked);
  updateImageScaleAndOffset(clampOffset(working_.imageOffset, s), s);
}

bool InteractiveFramedImage::boxNativeGesture(QEvent* event) {
  // The cast holds because the box calls this only for NativeGesture events.
  auto* gesture = static_cast<QNativeGestureEvent*>(event);
  if (!working_.isEditMode) return false;
  switch (gesture->gestureType()) {
    case Qt::BeginNativeGesture:
      scaleStart_ = working_.imageScale;
      pinchScale_ = 1.0;
      return true;
    case Qt::ZoomNativeGesture:
      // Each event carries an increment, so two of 0.1 make 1.21 times the starting scale. The
      // product itself is not clamped: a pinch past the limit must first come back by the excess.
      pinchScale_ *= 1.0 + gesture->value();
      scaleGestureUpdate(pinchScale_, QPointF());
      return true;
    case Qt::EndNativeGesture:
      pinchScale_ = 1.0;
      return true;
    default:
      return false;
  }
}
