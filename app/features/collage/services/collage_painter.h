// The one painting routine of a collage's photos and captions, on any QPainter
// over a QImage: the canvas paints with it under its chrome, the PNG export
// over the whole picture.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "app/features/collage/models/collage_text_item.h"

class ImageEffectsModel;
class QPainter;

class CollagePainter {
 public:
  CollagePainter() = delete;

  struct PhotoPose {
    double scale = 1;
    double rotation = 0;  // degrees, clockwise
    QPointF offset;       // from the centred position, in the painter's units
  };

  // The cover fit of a `photo` sized picture in `cell`, centred on it; the cell
  // itself when the photo has no size.
  static QRectF fitRect(QSizeF photo, const QRectF& cell);

  // `picture` stretched over the cover fit of `photo` (the picture's own size
  // when `photo` is empty) in `cell`, scaled and turned about the fit's centre,
  // moved by the offset, clipped to `cell` with its corners rounded by `cornerRadius`.
  static void paintPhoto(QPainter& painter, const QImage& picture, QSizeF photo, const QRectF& cell,
                         double cornerRadius, const PhotoPose& pose);

  // What the operator sees of a photo's effects: its colour matrix when it is
  // off the identity by more than 0.0001, then a Gaussian blur of sigma 2 ×
  // blur units, `pixelsPerUnit` picture pixels to the unit. Sharpness,
  // vignette and stroke are not shown. The picture itself when nothing applies.
  static QImage previewEffects(const QImage& picture, const ImageEffectsModel& effects, double pixelsPerUnit);

  // A caption on a `picture` sized surface of a collage of `shape` (the
  // magnet's size, for its aspect; the picture's own when empty): `font` (its
  // family and face; at least bold for a bold caption) at fontSizeFrac ×
  // height, lines 1.1 times the size apart, centred; each line of the text
  // runs in the direction of its first strong letter (left to right without
  // one), the block centred on (cx × width, cy × height). Blank captions draw
  // nothing. The lines break once, at the width of a reference picture of the
  // collage's shape, and every picture draws them scaled from it: letters
  // measured at another size would tip a break, and the canvas and the file
  // would wrap the same caption differently.
  static void paintCaption(QPainter& painter, const CollageTextItem& caption, QSizeF picture, QSizeF shape,
                           QFont font);
  // The block paintCaption fills; empty for a blank caption.
  static QRectF captionRect(const CollageTextItem& caption, QSizeF picture, QSizeF shape, QFont font);
};
