// The straighten bar of a photo in edit mode: the current angle as text beside
// the straighten ruler, on a dark rounded band. A bar narrower than 140 pixels
// is empty: nothing is drawn and the pointer passes through it; otherwise the
// bar keeps every click to itself, so none reaches the photo's tap handling.
#pragma once

#include <QWidget>

#include "app/shared/straighten_ruler.h"

class StraightenBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 140;
  static constexpr int kHeight = StraightenRuler::kHeight;
  static constexpr int kPadding = 6;

  explicit StraightenBar(QWidget* parent = nullptr);

  StraightenRuler* ruler() const { return ruler_; }
  void setValue(double degrees);
  double value() const { return ruler_->value(); }
  bool isEmpty() const { return width() < kMinWidth; }

  // The angle with one decimal and a degree sign: 0.0°, -12.3°.
  static QString angleLabel(double degrees);
  // The label's font: the bar's own, 9 pixels, semi-bold.
  QFont labelFont() const;
  // Where the label sits, at the row's start: wide enough for the widest angle, "-15.0°".
  QRect labelRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void applyWidth();

  StraightenRuler* ruler_;
};
