// Draws a snapshot of a collage into a picture of the export's pixel size:
// background, each photo decoded no larger than it is drawn, with its
// previewed effects, zoom, turn and shift under the cover rule, then the
// captions. Reading the photos' files and drawing are apart, so that each
// read can run where a file that gives no answer holds nothing else.
#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

#include "app/features/collage/models/collage_project.h"

struct CollageExportJob {
  CollageProject project;
  QSize size;                          // output pixels
  std::optional<QSizeF> canvasSize;    // the canvas units photo shifts and blur are measured in
  QHash<QString, QFont> captionFonts;  // by caption id; the default font when absent
};

class CollageExportRenderer {
 public:
  CollageExportRenderer() = delete;

  // A photo the export left out, and why.
  struct Skipped {
    QString path;
    QString reason;
  };
  struct Output {
    QImage image;  // null when the size is refused
    QList<Skipped> skipped;
  };

  // A photo's picture as the export draws it.
  struct Photo {
    QImage picture;  // null when it gave none: its cell stays blank
    QSizeF size;     // the photo's pixel size its pose is reckoned with
    QString reason;  // why it gave none, for the console
  };

  // The photos the export draws, in drawing order: placed in a cell of the
  // grid that no merge covers.
  static QList<CollagePhotoItem> drawnPhotos(const CollageExportJob& job);
  // Reads `item`'s file and decodes it no larger than the export draws it.
  // Asks the file: run it where a file that gives no answer may wait.
  static Photo readPhoto(const CollageExportJob& job, const CollagePhotoItem& item);
  // Draws the collage with the photos read, by item id; a drawn photo without
  // a picture there leaves its cell blank and is named. Asks no file.
  static Output draw(const CollageExportJob& job, const QHash<QString, Photo>& photos);
  // Both, on the calling thread.
  static Output render(const CollageExportJob& job);

  // Why a photo file gave no picture, for the console.
  static QString unreadableReason(const QString& path, const QString& decoderError = {});

  // Canvas units to output pixels along each axis: W / Wc and H / Hc, or 1 × 1
  // when the canvas was never laid out.
  static QSizeF unitScale(QSize output, std::optional<QSizeF> canvasSize);
};
