// The square pad of the position section: a knob placed by (x, y) in
// -1..1 x -1..1; a press or drag anywhere reports the position under the pointer.
#pragma once

#include <QPointF>
#include <QWidget>
#include <functional>

class PositionPad : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSize = 132;
  static constexpr int kKnob = 28;

  explicit PositionPad(QWidget* parent = nullptr);

  void setPosition(double x, double y);
  QPointF position() const { return {x_, y_}; }

  std::function<void(double x, double y)> onPositionChanged;

  // The knob position for a pointer at `local` in a pad of kSize (clamped).
  static QPointF positionAt(QPointF local);
  // The knob's centre for a position.
  QPointF knobCentre() const;

  QSize sizeHint() const override { return {kSize, kSize}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void handle(QPointF local);

  double x_ = 0;
  double y_ = 0;
  bool dragging_ = false;
};
