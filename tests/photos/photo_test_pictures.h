// Real picture files for the photo suites: JPEGs with EXIF orientation and
// dates written by Exiv2, PNGs, HEIC through libheif, and file times.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <optional>
#include <string>

namespace phototest {

struct JpegSpec {
  int width = 64;
  int height = 48;
  int orientation = 0;  // EXIF tag 274; 0 writes no tag
  std::optional<std::string> dateTimeOriginal = std::nullopt;  // tag 36867, written as text
  std::optional<std::string> dateTime = std::nullopt;          // tag 306
  int quality = 85;
  bool progressive = false;
};

// A picture whose stored top-left quarter is red and the rest blue, so a
// decoded picture shows where its stored top-left went.
bool writeJpeg(const QString& path, const JpegSpec& picture);
// Rewrites the frame header of the JPEG at `path` to claim `width` x `height`
// pixels, as a damaged or hostile file may: a few kilobytes that promise
// gigapixels. False when the file has no frame header.
bool claimJpegSize(const QString& path, int width, int height);
bool writePng(const QString& path, int width, int height, bool transparent = false);
// GIF of the same pattern (Qt reads GIF but cannot write it).
bool writeGif(const QString& path, int width, int height);
// HEIC (HEVC through libheif) of the same pattern.
bool writeHeic(const QString& path, int width, int height);
// HEIC of `picture`, its alpha kept as the format's own alpha plane.
bool writeHeic(const QString& path, const QImage& picture);
bool writeText(const QString& path, const QByteArray& text);
bool setModified(const QString& path, const QDateTime& when);

// Local calendar time as milliseconds since 1970.
qint64 localMillis(int y, int mo, int d, int h, int mi, int s);

}  // namespace phototest
