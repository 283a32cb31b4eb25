/*
 * Draws one red-and-blue pattern and stores it as JPEG, PNG or HEIC, while the GIF writer applies
 * the same red-quarter rule pixel by pixel and builds its bytes by hand. JPEGs go through Qt first
 * and through Exiv2 only when tags are asked for. claimJpegSize and setModified alter a picture
 * afterwards, so they come after its writer. Failures come back as false, and a file may already
 * be on disk by then.
 */
#include "tests/photos/photo_test_pictures.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <cstring>
#include <memory>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

namespace phototest {
namespace {

// The halves round down: 64 x 48 gets a red area of 32 x 24, and a picture one pixel wide or high
// gets no red at all.
QImage pattern(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QPainter p(&image);
  p.fillRect(0, 0, width / 2, height / 2, Qt::red);
  return image;
}

}  // namespace

bool writeJpeg(const QString& path, const JpegSpec& picture) {
  QImageWriter writer(path, "jpeg");
  writer.setQuality(picture.quality);
  writer.setProgressiveScanWrite(picture.progressive);
  if (!writer.write(pattern(picture.width, picture.height))) return false;
  // Without tags to write, Qt's file stays as it is and Exiv2 never opens it.
  if (picture.orientation == 0 && !picture.dateTimeOriginal && !picture.dateTime) return true;
  // Exiv2 reports errors by throwing. The JPEG is written by then, so false can leave a readable
  // picture without its tags.
  try {
    auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData exif;
    if (picture.orientation) exif["Exif.Image.Orientation"] = uint16_t(picture.orientation);
    if (picture.dateTimeOriginal) exif["Exif.Photo.DateTimeOriginal"] = *picture.dateTimeOriginal;
    if (picture.dateTime) exif["Exif.Image.DateTime"] = *picture.dateTime;
    image->setExifData(exif);
    image->writeMetadata();
  } catch (...) {
    return false;
  }
  return true;
}

bool claimJpegSize(const QString& path, int width, int height) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) return false;
  QByteArray bytes = file.readAll();
  // Markers SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC): length (2),
  // precision (1), then height and width, big-endian.
  for (qsizetype i = 2; i + 9 <= bytes.size(); ++i) {
    const auto marker = uint8_t(bytes[i + 1]);
    if (uint8_t(bytes[i]) != 0xFF || marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 ||
        marker == 0xCC)
      continue;
    // Each side has 16 bits, so 65535 is the largest claim: a width of 60000 (0xEA60) is stored as
    // EA 60.
    bytes[i + 5] = char(height >> 8);
    bytes[i + 6] = char(height & 0xFF);
    bytes[i + 7] = char(width >> 8);
    bytes[i + 8] = char(width & 0xFF);
    // readAll left the position at the end. The length is unchanged, so writing from 0 replaces
    // the file exactly.
    return file.seek(0) && file.write(bytes) == bytes.size();
  }
  return false;
}

bool writePng(const QString& path, int width, int height, bool transparent) {
  QImage image = pattern(width, height).convertToFormat(QImage::Format_ARGB32);
  if (transparent) image.setPixelColor(width - 1, height - 1, QColor(0, 0, 0, 0));
  return image.save(path, "png");
}

bool writeGif(const QString& path, int width, int height) {
  // Two colours, LZW with 3-bit codes and a clear code every two pixels, so
  // the code table never grows: each pixel is written as its own code.
  QByteArray gif("GIF89a");
  // GIF numbers are little-endian: 300 (0x012C) becomes 2C 01.
  auto u16 = [&](int v) { gif.append(char(v & 0xff)).append(char(v >> 8)); };
  u16(width);
  u16(height);
  gif.append(char(0x80)).append('\0').append('\0');  // global table of 2 colours
  gif.append("\xff\x00\x00\x00\x00\xff", 6);       // red, blue
  gif.append(',');
  u16(0);
  u16(0);
  u16(width);
  u16(height);
  gif.append('\0');
  // Size 2 makes 4 the clear code and 5 the end code, and codes start at 3 bits.
  gif.append(char(2));  // minimum code size
  QByteArray data;
  uint32_t bits = 0;
  int count = 0;
  // Packs codes from the lowest bit up. Codes 4, 0, 0 fill 9 bits: byte 0x04 goes out and one bit
  // waits for the next code.
  auto code = [&](int c) {
    bits |= uint32_t(c) << count;
    count += 3;
    while (count >= 8) {
      data.append(char(bits & 0xff));
      bits >>= 8;
      count -= 8;
    }
  };
  // Counts across rows, because the code stream does not restart at a new row.
  int run = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (run % 2 == 0) code(4);
      code(x < width / 2 && y < height / 2 ? 0 : 1);
      ++run;
    }
  }
  code(5);
  // The last bits go out in a byte padded with zeros.
  if (count > 0) data.append(char(bits & 0xff));
  // A block's length is a single byte, so 600 bytes become blocks of 255, 255 and 90.
  for (qsizetype i = 0; i < data.size(); i += 255) {
    const QByteArray block = data.mid(i, 255);
    gif.append(char(block.size())).append(block);
  }
  gif.append('\0').append(';');
  return writeText(path, gif);
}

bool writeHeic(const QString& path, int width, int height) { return writeHeic(path, pattern(width, height)); }

bool writeHeic(const QString& path, const QImage& picture) {
  const bool alpha = picture.hasAlphaChannel();
  const QImage pixels = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  const int width = pixels.width(), height = pixels.height(), channels = alpha ? 4 : 3;
  heif_context* ctx = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  heif_image* image = nullptr;
  // The chain stops at the first failure, leaving later pointers null for the checks before
  // release.
  bool ok = heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
            heif_image_create(width, height, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image)
                    .code == heif_error_Ok &&
            heif_image_add_plane(image, heif_channel_interleaved, width, height, 8).code == heif_error_Ok;
  if (ok) {
    int stride = 0;
    uint8_t* data = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Rows are copied singly since the two strides may differ: QImage pads a 3-pixel RGB888 row
    // from 9 to 12 bytes.
    for (int y = 0; y < height; ++y)
      std::memcpy(data + y * stride, pixels.constScanLine(y), size_t(width) * channels);
    heif_encoder_set_lossy_quality(encoder, 90);
    ok = heif_context_encode_image(ctx, image, encoder, nullptr, nullptr).code == heif_error_Ok &&
         heif_context_write_to_file(ctx, QFile::encodeName(path).constData()).code == heif_error_Ok;
  }
  if (image) heif_image_release(image);
  if (encoder) heif_encoder_release(encoder);
  heif_context_free(ctx);
  return ok;
}

bool writeText(const QString& path, const QByteArray& text) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

bool setModified(const QString& path, const QDateTime& when) {
  QFile f(path);
  // ReadWrite keeps the content, which WriteOnly would truncate.
  return f.open(QIODevice::ReadWrite) && f.setFileTime(when, QFileDevice::FileModificationTime);
}

qint64 localMillis(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch();
}

}  // namespace phototest
