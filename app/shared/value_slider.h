// The horizontal slider of the effect controls: a range with optional equal
// steps it snaps to, a thin two-coloured track or a gradient bar, and a round
// or a white thumb. It shows the value it is given and reports moves; it keeps
// no value of its own, so the thumb moves when its owner sets the new value.
#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class ValueSlider : public QWidget {
  Q_OBJECT
 public:
  enum class Track {
    Thin,      // primary on the active side, a faint outline colour on the other
    Gradient,  // a bar with rounded ends filled left to right with `gradient`
  };
  struct Look {
    Track track = Track::Thin;
    double trackHeight = 2;
    double thumbRadius = 6;
    bool whiteThumb = false;  // white disc with a soft shadow and a faint outline
    QList<QColor> gradient;
    int height = 32;
  };

  explicit ValueSlider(QWidget* parent = nullptr);

  // `divisions` equal steps between min and max; none: continuous.
  void setRange(double min, double max, std::optional<int> divisions);
  // Shown clamped into the range (a value that is no number shows as the minimum).
  void setValue(double value);
  void setLook(const Look& look);

  double minimum() const { return min_; }
  double maximum() const { return max_; }
  std::optional<int> divisions() const { return divisions_; }
  double value() const { return value_; }
  bool isDragging() const { return dragging_; }

  // Called with every new value of a press or drag.
  std::function<void(double)> onChanged;
  // Called when the pointer is released after a press.
  std::function<void()> onChangeEnd;

  // The value at fraction t (clamped to 0..1) of the range, snapped to the steps.
  static double valueAt(double t, double min, double max, std::optional<int> divisions);
  // The value under a point at `x` of the widget, and where a value is drawn.
  double valueAtX(double x) const;
  double xForValue(double value) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  double inset() const;
  void report(double x);

  double min_ = 0;
  double max_ = 1;
  std::optional<int> divisions_;
  double value_ = 0;
  Look look_;
  bool dragging_ = false;
  double lastReported_ = 0;
};
