// What the collage canvas does to cells over time: placing the files of a drop
// and replacing a cell's photo with a file the operator picks. Each step reads
// the service's current project when it runs, so work done meanwhile (a fill,
// another drop) is kept.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include "app/features/collage/models/collage_cell_span.h"
#include "app/features/collage/services/collage_service.h"

class CollageCellActions {
 public:
  CollageCellActions() = delete;

  using Dropped = CollageService::Filled;
  // The first path that reads as a picture replaces the photo of `target`;
  // the others go, one after the other, into the free uncovered cells after
  // it in row order, then those before it. Paths left without a cell are not
  // placed.
  static QCoro::Task<Dropped> placeAtDrop(CollageService* service, QStringList paths, CollageCell target);
  // The message after files were placed: `added` (the count of placed photos
  // in words) and the names of the files that did not read as pictures or
  // were too large.
  static QString placedMessage(const QString& added, const Dropped& dropped);

  enum class Replaced {
    Cancelled,  // no file chosen
    Added,      // the cell was empty: the file was placed as a new photo
    Replaced,   // the photo shows the new file, its id, framing and effects kept
    Failed,     // the dialog could not be shown, or the collage or the photo went away: nothing changed
    Refused,    // the file does not read as a picture, is damaged or is too large:
                // nothing changed, the file and why told on `dialogParent`
    NoAnswer,   // the file gave no answer within the limit: nothing changed, told on `dialogParent`
  };
  // Asks for one picture and puts it into the cell. The size is read by the service.
  static QCoro::Task<Replaced> replacePhoto(CollageService* service, CollageCell cell, QPointer<QWidget> dialogParent);
};
