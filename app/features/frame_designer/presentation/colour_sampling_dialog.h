// The eyedropper's dialog: the captured design scaled to fit and centred; a
// click on it closes the dialog with the colour of the pixel under it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QSizeF>
#include <optional>

#include "app/shared/app_dialog.h"

class ColourSamplingDialog : public AppDialog {
  Q_OBJECT
 public:
  static constexpr double kMaxWidth = 600;
  static constexpr QSize kAreaHint{552, 480};

  ColourSamplingDialog(QImage capture, QWidget* parent);

  // The sampled colour, straight (not premultiplied); none until a pixel was clicked.
  std::optional<QRgb> colour() const { return colour_; }
  QWidget* pictureArea() const { return area_; }

  // The pixel of a `picture` sized picture that a click at `point` hits in an
  // area of `area`, where the picture is scaled to fit (at least 0.01) and
  // centred; none in the margin around it. Edges are clamped to the picture.
  static std::optional<QPoint> pixelAt(QPointF point, QSizeF area, QSize picture);

  // Where the scaled picture lies in an area of `area`.
  static QRectF pictureRect(QSizeF area, QSize picture);

 private:
  class Area;
  void sample(QPointF point);

  QImage capture_;  // straight ARGB
  QWidget* area_;
  std::optional<QRgb> colour_;
};
