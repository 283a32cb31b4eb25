// A soft drop shadow painted from a picture made once per size, as a sibling
// beneath the widget it belongs to. A drop-shadow effect on the widget would
// draw it and blur it again on every repaint of the widget or of what lies
// under it (an animation behind it, a grid scrolling beneath it).
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

struct SoftShadowStyle {
  int blur = 12;        // pixels the edge fades over
  int drop = 3;         // pixels the shadow lies below the box
  QColor color = QColor(0, 0, 0, 60);
  double radius = 0;    // of the box's corners
  int pad() const { return blur + drop; }
};

// The shadow of a rounded box of `box` size, with style.pad() around it.
QImage softShadowPicture(QSize box, const SoftShadowStyle& style);
// The same picture blurred at its whole size: the slow way, that the one
// above matches.
QImage blurredShadowPicture(QSize box, const SoftShadowStyle& style);

class SoftShadow : public QWidget {
 public:
  SoftShadow(QWidget* parent, SoftShadowStyle style);

  // Placed around `box` (in the parent's coordinates).
  void follow(const QRect& box);
  // Kept beneath `target`, a sibling, as it moves, resizes, shows and hides.
  static SoftShadow* beneath(QWidget* target, SoftShadowStyle style);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SoftShadowStyle style_;
  QImage picture_;
  QPointer<QWidget> target_;
};
