/*
 * Lets one window be resized by its borders, although the mouse events go to whichever child lies
 * under the pointer. The filter on the application object sees them first, maps the pointer into
 * window coordinates and asks edgesAt which borders are in reach. A move without buttons then sets
 * the cursor, and a left press hands the resize to the window system.
 */
#include "app/startup/frameless_window_edges.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

FramelessWindowEdges::FramelessWindowEdges(QWidget* window) : QObject(window), window_(window) {
  qApp->installEventFilter(this);
}

Qt::Edges FramelessWindowEdges::edgesAt(QPoint pos, QSize size) {
  Qt::Edges edges;
  // With a width of 800 and the grip of 6, x below 6 is the left edge and x from 794 the right; a
  // corner yields two edges.
  if (pos.x() < kGrip) edges |= Qt::LeftEdge;
  if (pos.x() >= size.width() - kGrip) edges |= Qt::RightEdge;
  if (pos.y() < kGrip) edges |= Qt::TopEdge;
  if (pos.y() >= size.height() - kGrip) edges |= Qt::BottomEdge;
  return edges;
}

namespace {

Qt::CursorShape cursorFor(Qt::Edges edges) {
  const bool h = edges & (Qt::LeftEdge | Qt::RightEdge);
  const bool v = edges & (Qt::TopEdge | Qt::BottomEdge);
  if (h && v) {
    const bool falling = (edges & Qt::LeftEdge && edges & Qt::TopEdge) || (edges & Qt::RightEdge && edges & Qt::BottomEdge);
    return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  }
  return h ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

}  // namespace

bool FramelessWindowEdges::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (!window_ || (type != QEvent::MouseMove && type != QEvent::MouseButtonPress)) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != window_ || window_->isMaximized() || window_->isFullScreen()) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint pos = window_->mapFromGlobal(mouse->globalPosition().toPoint());
  const Qt::Edges edges = edgesAt(pos, window_->size());
  if (type == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
    if (edges) {
      window_->setCursor(cursorFor(edges));
      cursorSet_ = true;
    } else if (cursorSet_) {
      window_->unsetCursor();
      cursorSet_ = false;
    }
    return false;
  }
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges) {
    // The press is swallowed only if the resize began; otherwise the widget under the pointer
    // still gets it.
    if (QWindow* handle = window_->windowHandle(); handle && handle->startSystemResize(edges)) return true;
  }
  return false;
}
