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

  // The first frame of the picture file, scaled down to kMaxSide when larger;
  // null when it cannot be read or decoded, or names an SVG file.
  static QImage decodePicture(const QString& localPath);
  // The full pixel size of a picture file that decodes whole (proved by
  // decoding it, then released); none otherwise.
  static std::optional<QSize> readPictureSize(const QString& localPath);
  // The parsed drawing, handed to `owner` (the thread that paints it); null
  // when the file cannot be read or does not parse.
  static std::shared_ptr<QSvgRenderer> readVector(const QString& localPath, QThread* owner);
};
