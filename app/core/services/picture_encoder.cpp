/*
 * Runs Qt's image writer over an in-memory buffer, so encoding touches no disk.
 */
#include "app/core/services/picture_encoder.h"

#include <QBuffer>
#include <QImageWriter>
#include <cmath>

QByteArray PictureEncoder::encode(const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  // A failed write may leave partial output in the buffer, so it is dropped.
  if (!writer.write(image)) return {};
  return bytes;
}

void PictureEncoder::setDpi(QImage& image, int dpi) {
  if (dpi < 1) return;
  // Qt stores density per metre: 96 dpi is 3779.53, rounded to 3780.
  const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
}
