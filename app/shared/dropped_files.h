// The files of a drag and drop onto a window: their local paths, and which of
// them are pictures the application takes.
#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

class DroppedFiles {
 public:
  DroppedFiles() = delete;

  // The local file paths of the drop's URLs, in drop order; other URLs are left out.
  static QStringList localPaths(const QMimeData* data);
  // jpg, jpeg, png, gif, tiff, tif, bmp, webp or heic, in any letter case:
  // every kind the upload dialog offers.
  static bool isAcceptedPicture(const QString& path);
  // The accepted pictures among `paths`, in their order.
  static QStringList acceptedPictures(const QStringList& paths);
  // The rest of `paths`, in their order: the drop names them, as it takes none.
  static QStringList notTaken(const QStringList& paths);
  // What a drop says of the files of `paths` it does not take; empty when it takes them all.
  static QString notTakenText(const QStringList& paths);
};
