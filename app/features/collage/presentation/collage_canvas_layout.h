// The geometry of the collage canvas: where the picture sits in the space it is
// given, its divider handles, the cell under a position, a divider move, the
// cover size of a photo in a box and the order a drop fills cells in.
#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

#include "app/features/collage/models/collage_project.h"

class CollageCanvasLayout {
 public:
  CollageCanvasLayout() = delete;

  static constexpr double kInset = 8;          // the drop area inside the outer box
  static constexpr double kHandleThickness = 12;
  static constexpr double kMinFraction = 0.07;
  static constexpr double kMaxFraction = 1.0;

  struct Placement {
    QRectF box;     // the outer box at the magnet's aspect, centred in the space
    QRectF canvas;  // the drawing area, kInset inside the box
  };
  // The magnet's width / height when both sides are above 0, else a square.
  static Placement place(QSizeF available, double widthCm, double heightCm);

  enum class Axis { Columns, Rows };
  struct Handle {
    Axis axis = Axis::Columns;
    int index = 0;  // the boundary: 1 … count − 1
    QRectF rect;    // in canvas units; the boundary's strip, or one piece of it
  };
  // The handles on the inner boundaries of a canvas of `canvas` size, columns
  // first: one strip per boundary, less the merged cells it crosses (a
  // boundary a merged cell interrupts has a handle on each side of it).
  static QList<Handle> handles(const CollageProject& project, QSizeF canvas);

  // The fractions after moving boundary `index` by `delta` over the length
  // `length`; none when nothing changes (fewer than 2 fractions, a boundary
  // out of range, or no length to divide by).
  static std::optional<QList<double>> dragDivider(const QList<double>& fractions, int index, double delta,
                                                  double length);

  // The master of the cell whose single position holds `p`; else of the
  // position whose centre is nearest (the first in row order on a tie).
  static CollageCell nearestCell(const CollageProject& project, QPointF p, QSizeF canvas);

  // The smallest size of a w × h photo's aspect that covers a box; the box
  // itself when any side is not above 0.
  static QSizeF fittedSize(double w, double h, double boxW, double boxH);

  // The cells after `target` in row order, then those from the first cell up
  // to the one before it: where the further files of a drop go.
  static QList<CollageCell> dropCandidates(const CollageProject& project, CollageCell target);
};
