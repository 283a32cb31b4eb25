// Writes the picture fuzzers' seeds into the folder it is given, with the
// photo suites' own picture writers: small JPEGs with EXIF orientation and
// dates, PNG, GIF, HEIC, and the other formats a drop accepts.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "tests/photos/photo_test_pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
  bool ok = phototest::writeJpeg(at("plain.jpg"), {.width = 16, .height = 12, .quality = 50}) &&
            phototest::writeJpeg(at("rotated_dated.jpg"),
                                 {.width = 12, .height = 8, .orientation = 6,
                                  .dateTimeOriginal = "2024:05:06 07:08:09", .dateTime = "2023-01-02T03:04:05Z",
                                  .quality = 40}) &&
            phototest::writePng(at("transparent.png"), 8, 6, true) && phototest::writeGif(at("pattern.gif"), 6, 4) &&
            phototest::writeHeic(at("pattern.heic"), 16, 16);
  QImage picture(10, 6, QImage::Format_ARGB32);
  picture.fill(Qt::blue);
  QPainter(&picture).fillRect(0, 0, 5, 3, Qt::red);
  ok = ok && picture.save(at("lossy.webp"), "webp", 30) && picture.save(at("lossless.webp"), "webp", 100) &&
       picture.save(at("pattern.tiff"), "tiff") && picture.save(at("pattern.bmp"), "bmp");
  return ok ? 0 : 1;
}
