#include "tests/support/hostile_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <vector>

#include "tests/support/png_bytes.h"

namespace hostile {
namespace {

void putLittle(QByteArray& b, quint32 v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.append(char((v >> (8 * i)) & 0xff));
}

void setLittle(QByteArray& b, qsizetype at, quint32 v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}

// A grey 16-bit PNG claiming `width` × `height` whose data holds `rows`
// black rows: read whole, as the 8-bit ones are not.
QByteArray greyPng(int width, int height, int rows) {
  return pngbytes::repeatedRows(width, height, 0, std::vector<Bytef>(std::size_t(width) * 2 + 1, 0), rows, 16);
}

// A grey 8-bit uncompressed TIFF claiming `width` × `height` with one strip of 16 bytes.
QByteArray greyTiff(int width, int height) {
  QByteArray t("II*\0", 4);
  putLittle(t, 8, 4);  // the directory follows the header
  const struct {
    quint16 tag, type;
    quint32 value;
  } entries[] = {{256, 4, quint32(width)}, {257, 4, quint32(height)}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                 {273, 4, 0 /* set below */}, {277, 3, 1}, {278, 4, quint32(height)}, {279, 4, 16}};
  const quint32 dataAt = 8 + 2 + quint32(std::size(entries)) * 12 + 4;
  putLittle(t, quint32(std::size(entries)), 2);
  for (const auto& e : entries) {
    putLittle(t, e.tag, 2);
    putLittle(t, e.type, 2);
    putLittle(t, 1, 4);
    putLittle(t, e.tag == 273 ? dataAt : e.value, 4);
  }
  putLittle(t, 0, 4);  // no further directory
  t.append(QByteArray(16, '\0'));
  return t;
}

// An uncompressed TIFF claiming `width` × `height` of RGB at 8 bits a sample
// (`bigEndian`: grey), one strip, with `held` bytes of it.
QByteArray uncompressedTiff(int width, int height, bool bigEndian, int held) {
  QByteArray t(bigEndian ? "MM\0*" : "II*\0", 4);
  const auto put = [&](quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) t.append(char((v >> (8 * (bigEndian ? bytes - 1 - i : i))) & 0xff));
  };
  put(8, 4);
  const int samples = bigEndian ? 1 : 3;
  const int bits = 8;
  const quint32 rowBytes = quint32(width) * quint32(samples * bits / 8);
  const quint32 entries = 10;
  const quint32 bitsAt = 8 + 2 + entries * 12 + 4;  // three sizes, after the directory
  const quint32 dataAt = bitsAt + 6;
  put(entries, 2);
  const auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
    put(tag, 2);
    put(type, 2);
    put(count, 4);
    if (type == 3 && count == 1) {
      put(value, 2);
      put(0, 2);
    } else {
      put(value, 4);
    }
  };
  entry(256, 4, 1, quint32(width));
  entry(257, 4, 1, quint32(height));
  if (samples == 3) {
    entry(258, 3, 3, bitsAt);
  } else {
    entry(258, 3, 1, quint32(bits));
  }
  entry(259, 3, 1, 1);                        // no compression
  entry(262, 3, 1, samples == 3 ? 2 : 1);     // RGB, or grey with black at 0
  entry(273, 4, 1, dataAt);
  entry(277, 3, 1, quint32(samples));
  entry(278, 4, 1, quint32(height));
  entry(279, 4, 1, rowBytes * quint32(height));
  entry(284, 3, 1, 1);
  put(0, 4);
  for (int i = 0; i < 3; ++i) put(quint32(bits), 2);
  t.append(QByteArray(held, '\x40'));
  return t;
}

// A BMP of 24 bits a pixel claiming `width` × `height` (`core`: in the oldest
// header, of 16-bit sides), with `held` bytes of its rows.
QByteArray uncompressedBmp(int width, int height, bool core, int held) {
  QByteArray b("BM");
  const quint32 infoBytes = core ? 12 : 40;
  const quint32 dataAt = 14 + infoBytes;
  const quint32 rowBytes = (quint32(width) * 3 + 3) / 4 * 4;
  putLittle(b, dataAt + rowBytes * quint32(height), 4);
  putLittle(b, 0, 4);
  putLittle(b, dataAt, 4);
  putLittle(b, infoBytes, 4);
  if (core) {
    putLittle(b, quint32(width), 2);
    putLittle(b, quint32(height), 2);
    putLittle(b, 1, 2);
    putLittle(b, 24, 2);
  } else {
    putLittle(b, quint32(width), 4);
    putLittle(b, quint32(height), 4);
    putLittle(b, 1, 2);
    putLittle(b, 24, 2);
    putLittle(b, 0, 4);  // no compression
    putLittle(b, rowBytes * quint32(height), 4);
    for (int i = 0; i < 4; ++i) putLittle(b, 0, 4);
  }
  b.append(QByteArray(held, '\x40'));
  return b;
}

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  return image.save(&buffer, format) ? bytes : QByteArray();
}

// Two colours, one pixel per 3-bit code, a clear code every two pixels.
QByteArray smallGif(int width, int height) {
  QByteArray gif("GIF89a");
  putLittle(gif, quint32(width), 2);
  putLittle(gif, quint32(height), 2);
  gif.append("\x80\x00\x00", 3);
  gif.append("\xff\x00\x00\x00\x00\xff", 6);
  gif.append(',');
  putLittle(gif, 0, 4);
  putLittle(gif, quint32(width), 2);
  putLittle(gif, quint32(height), 2);
  gif.append('\0').append(char(2));
  gif.append("\x02\x04\x0a", 3);  // codes: clear, 0, 0 and the end of data
  gif.append('\0').append(';');
  return gif;
}

// A real 160 x 120 photo (a gradient with grain) coded as JPEG, its frame
// header changed to claim `width` × `height`: its data holds a small part of
// the blocks claimed.
QByteArray jpegClaim(int width, int height, bool progressive) {
  QImage small(160, 120, QImage::Format_RGB32);
  quint32 seed = 7;
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x) {
      const int grain = int((seed = seed * 1664525u + 1013904223u) >> 27);
      small.setPixel(x, y, qRgb(x + grain, y * 2 + grain, 128 + grain));
    }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(75);
  writer.setProgressiveScanWrite(progressive);
  if (!writer.write(small)) return {};
  // Segments from the first marker on, up to the frame header: its height and width follow its precision.
  for (qsizetype at = 2; at + 9 <= jpeg.size();) {
    const auto marker = quint8(jpeg[at + 1]);
    if (marker == 0xC0 || marker == 0xC2) {
      jpeg[at + 5] = char(height >> 8);
      jpeg[at + 6] = char(height & 0xFF);
      jpeg[at + 7] = char(width >> 8);
      jpeg[at + 8] = char(width & 0xFF);
      return jpeg;
    }
    at += 2 + (quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]));
  }
  return {};
}

bool write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

bool writeSizeClaim(const QString& path, const QByteArray& format, int width, int height) {
  if (format == "png") return write(path, greyPng(width, height, 1));
  if (format == "tiff") return write(path, greyTiff(width, height));
  if (format == "gif") return write(path, smallGif(width, height));
  if (format == "bmp") {
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QByteArray bmp = encoded(small, "bmp");
    if (bmp.size() < 26) return false;
    setLittle(bmp, 18, quint32(width), 4);  // the info header's width and height
    setLittle(bmp, 22, quint32(height), 4);
    return write(path, bmp);
  }
  return false;
}

bool writeShortOfPixels(const QString& path, const ShortOfPixels& picture) {
  constexpr int kHeld = 1000;
  const QByteArray kind(picture.kind);
  const int width = picture.width, height = picture.height;
  const QByteArray sides = QByteArray::number(width) + ' ' + QByteArray::number(height) + '\n';
  if (kind == "bmp" || kind == "bmp-core") return write(path, uncompressedBmp(width, height, kind == "bmp-core", kHeld));
  if (kind == "tiff" || kind == "tiff-mm") return write(path, uncompressedTiff(width, height, kind == "tiff-mm", kHeld));
  if (kind == "pbm") return write(path, "P4\n# cut short\n" + sides + QByteArray(kHeld, '\x55'));
  if (kind == "pgm") return write(path, "P5\n" + sides + "255\n" + QByteArray(kHeld, '\x40'));
  if (kind == "ppm") return write(path, "P6\n" + sides + "255\n" + QByteArray(kHeld, '\x40'));
  if (kind == "pgm-header") return write(path, "P5\n" + sides + "255");
  if (kind == "jpeg" || kind == "jpeg-progressive") return write(path, jpegClaim(width, height, kind == "jpeg-progressive"));
  if (kind == "ppm-text") {
    QByteArray samples;
    while (samples.size() < kHeld) samples.append("64 ");
    return write(path, "P3\n" + sides + "255\n" + samples);
  }
  return false;
}

bool writeInflatingPng(const QString& path, int width, int height) {
  return write(path, greyPng(width, height, height));
}

}  // namespace hostile
