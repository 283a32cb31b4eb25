// The decoded pictures and vector drawings a design paints, keyed by the local
// path they were read from (DesignAssetPath::localPath), and their loading.
// The loaders run on any thread; the export can fill its own set on a worker.
#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

class QSvgRenderer;
class QThread;

struct DesignPictures {
  // Longer side of the export; no picture is decoded larger.
  static constexpr int kMaxSide = 6000;

  QImage templateImage;
  QHash<QString, QImage> pictures;
  QHash<QString, std::shared_ptr<QSvgRenderer>> vectors;

  // The first frame of the picture file, decoded scaled down to fit `bound`
  // (at most kMaxSide a side) when larger; null when it cannot be read or
  // decoded, or names an SVG file. A picture decoded smaller than its file
  // keeps the file's size as its device-independent size (its device pixel
  // ratio says how much smaller it is), so it is laid out as the file would be.
  static QImage decodePicture(const QString& localPath, QSize bound = QSize(kMaxSide, kMaxSide));
  // The full pixel size of a picture file whose pixels decode (proved by a
  // small decode, then released); none otherwise.
  static std::optional<QSize> readPictureSize(const QString& localPath);
  // The parsed drawing, handed to `owner` (the thread that paints it); null
  // when the file cannot be read or does not parse.
  static std::shared_ptr<QSvgRenderer> readVector(const QString& localPath, QThread* owner);
};
