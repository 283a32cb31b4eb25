// Encodes a picture to bytes in memory (JPEG, PNG, ...), the counterpart of
// the picture decoder. Safe on any thread.
#pragma once

#include <QByteArray>
#include <QImage>

class PictureEncoder {
 public:
  PictureEncoder() = delete;

  // `format` as Qt names it ("jpeg", "png"); `quality` 0..100, or -1 for the
  // format's default. Empty bytes when the picture cannot be encoded.
  static QByteArray encode(const QImage& image, const char* format, int quality = -1);
  // Marks `image` as `dpi` dots per inch, which JPEG and PNG headers carry
  // (Qt's default is 96). Set on the picture before it is encoded.
  static void setDpi(QImage& image, int dpi);
};
