// Resizing by the edges of a window without a system frame: a press within a
// few pixels of the window's edge starts a resize by the window system, and
// the pointer shows the resize cursor there.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class FramelessWindowEdges : public QObject {
  Q_OBJECT
 public:
  static constexpr int kGrip = 6;

  // Watches the events of `window` and its children; owned by the window.
  explicit FramelessWindowEdges(QWidget* window);

  // The edges within the grip of `pos` (window coordinates) in a window of `size`.
  static Qt::Edges edgesAt(QPoint pos, QSize size);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  bool cursorSet_ = false;
};
