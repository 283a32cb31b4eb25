/*
 * Sorts out the formats that are already 8 bits a channel, and brings a picture to a 32-bit one
 * before scaling it.
 */
#include "base/pictures/picture_reduction.h"

namespace pictures {

bool reducesWell(QImage::Format format) {
  switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGB888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_Grayscale8:
      return true;
    default:
      return false;
  }
}

QImage reducedThrough8Bit(QImage image, QSize size) {
  image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  // A failed conversion leaves a null picture, which is returned as it is.
  if (image.isNull() || image.size() == size) return image;
  return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace pictures
