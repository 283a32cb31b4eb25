// Maps the pan a photo was given in the on-screen cell to the printed cell.
#pragma once

#include <QPointF>
#include <QSizeF>

class TransformMapper {
 public:
  TransformMapper() = delete;
  // The offset (dx, dy), measured in an on-screen cell of `viewportSize`, in
  // pixels of a target box of targetWidth × targetHeight. With an external
  // stroke the pan was measured in the cell less the stroke band. A viewport
  // without area gives the offset unchanged.
  static QPointF mapUiOffsetToCanvas(QSizeF viewportSize, bool externalStroke, double targetWidth,
                                     double targetHeight, double dx, double dy, double stroke);
};
