// The application's one picture decoder: every format a drop accepts (JPEG,
// PNG, WebP, GIF, BMP, TIFF through Qt's readers; HEIC/HEIF through libheif),
// upright (EXIF orientation applied for JPEG and TIFF, HEIF transforms
// applied), and large photos (50 megapixels and more) within a memory budget.
//
// Safe on any thread. Use it for every picture the application decodes:
//   auto info = PictureDecoder::readInfo(path);            // size without pixels
//   QImage small = PictureDecoder::decode(path, {.scaledSize = QSize(512, 384)});
//   QImage whole = PictureDecoder::decode(bytes);           // encoded bytes in memory
// A requested scaled size is reached with a reduced decode where the format
// allows it (JPEG; PNG of 8-bit samples), so thumbnails of big photos stay
// cheap in time and memory; a HEIF, which has none, is decoded whole once
// for the small pictures asked of one photo in a row (RecentWholeDecodes).
// Every decode's memory is reckoned from the header
// first. Decodes running at once, the host's among them, share a room of
// kDecodeRoomBytes, waiting in turn when they would pass it; one that takes
// more than its share (kDecodeBudgetBytes) waits for the whole room and runs
// alone, and only one that would not fit in the room at all is refused as too
// large. A photo's file is read whole before its decode waits for the room,
// then its bytes are counted in the room; a larger file is decoded as it is
// read, within the room (pictures::readsWholeFirst).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

#include "base/picture_cost.h"
#include "base/pictures/picture_room.h"

class PictureDecoder {
 public:
  PictureDecoder() = delete;

  struct Info {
    QSize size;         // upright size in pixels
    QSize storedSize;   // size as stored, before the orientation is applied
    QByteArray format;  // "jpeg", "png", "webp", "gif", "bmp", "tiff", "heif", ...
    // What a decode holds besides its pixels, whatever the scale: the whole
    // picture's DCT coefficients of a JPEG read in several scans (progressive).
    qint64 fixedBytes = 0;
    // What one decoded pixel takes before any scaling (16-bit PNG: 8).
    int bytesPerPixel = 4;
    // What the decoder holds besides, per pixel, only until the picture is
    // made (HEIF: its colour planes and their copies).
    int decodingBytesPerPixel = 0;
    // What scaling takes besides, per decoded pixel: a copy in a format that
    // Qt's smooth scaling reads as it is (grey or paletted: 4, 16-bit: 8).
    int scalingBytesPerPixel = 0;
    // Qt's reader reduces it while reading, row by row, holding only the
    // reduced picture: a PNG of 8-bit samples, not interlaced.
    bool reducedWhileRead = false;
    // The file ends before the pixels its header lays out (a BMP, TIFF or
    // PBM/PGM/PPM stored without compression, cut short; a JPEG whose data
    // could not code half of its blocks): damaged, and refused before
    // anything is allocated for it.
    bool pixelsMissing = false;
  };

  struct Options {
    // When valid: the upright result has exactly this size, resampled smoothly.
    QSize scaledSize;
    // A photo: its clear and half-clear parts laid onto white, as it lies on
    // paper, so the picture comes back opaque whatever colours the file
    // keeps under its transparency.
    bool onWhite = false;
  };

  // Size and format from the header, without decoding the pixels. nullopt for
  // a file that is missing or not a picture the decoder reads.
  static std::optional<Info> readInfo(const QString& path);
  static std::optional<Info> readInfo(const QByteArray& bytes);

  // The upright picture; a null QImage (with the reason in *error) when the
  // file is missing, not a picture, damaged or too large.
  static QImage decode(const QString& path, const Options& options, QString* error = nullptr);
  static QImage decode(const QByteArray& bytes, const Options& options, QString* error = nullptr);
  // The whole file at `path`, read by the caller: shares a decode of the
  // photo with the other decodes of that file, as a decode of the path does.
  static QImage decode(const QString& path, const QByteArray& bytes, const Options& options,
                       QString* error = nullptr);
  // Overloads rather than default arguments: Options has member initialisers.
  static QImage decode(const QString& path) { return decode(path, Options{}); }
  static QImage decode(const QByteArray& bytes) { return decode(bytes, Options{}); }

  // How many pictures this process has started to decode: tests see with it
  // that the decodes of a photo are shared.
  static qint64 decodeCount();

  // `size` scaled to fit inside `bound` keeping its aspect, never enlarged;
  // sides rounded half away from zero and at least 1.
  static QSize fitWithin(QSize size, QSize bound);

  // The most memory decoding the picture takes, whole or to `scaledSize`.
  static qint64 decodeBytes(const Info& info, QSize scaledSize = {});
  // True when decoding it, whole or to `scaledSize`, would not fit in the
  // room even alone, or it has more pixels than kMaxPixels: decode refuses
  // it as too large.
  static bool tooLargeToDecode(const Info& info, QSize scaledSize = {}) {
    return qint64(info.storedSize.width()) * info.storedSize.height() > kMaxPixels ||
           decodeBytes(info, scaledSize) > kDecodeRoomBytes;
  }

  // Holds a decode's `bytes` in the room the decodes share while it lives,
  // waiting as decode does: for a decode made outside this class (libjpeg
  // called directly).
  using RoomHold = pictures::RoomHold;

  // Pictures, and requested sizes, above this many pixels are refused before
  // anything is allocated.
  static constexpr qint64 kMaxPixels = qint64(1) << 28;
  // Qt's reader limit for one picture (it refuses 128 MB by default); photos
  // of 50 megapixels and more are normal here.
  static constexpr int kAllocationLimitMiB = 1024;
  // One decode's share of the room: decodes within it run beside each other.
  static constexpr qint64 kDecodeBudgetBytes = base::kPictureDecodeBudgetBytes;
  // The memory all decodes running at once share, the host's too, and the
  // most one may take.
  static constexpr qint64 kDecodeRoomBytes = pictures::kRoomBytes;
};
