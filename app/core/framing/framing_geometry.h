// The geometry of a photo's framing in its magnet cell, shared by the on-screen
// cell and the printed cell so that both show the same crop.
//
// A framing is: cover-fit the photo into its photo area, scale it by the
// framing's scale (and the straighten zoom), turn it by the straighten angle
// about the area's centre, then move it by the offset. The two sides differ on
// purpose in a few details, passed in as Rules:
//  - the screen adds one logical pixel to the cover fit so that no hairline of
//    background shows; print covers exactly;
//  - the screen shows stored values clamped to their ranges; print takes them
//    as stored;
//  - the screen takes the straighten zoom from the whole cell, print from the
//    photo's box inside the stroke band;
//  - the screen turns by any angle but zooms only from 0.01°; print ignores
//    angles up to 0.01°.
// Offsets are mapped between cells of different sizes before placing
// (rebaseOffset on screen, TransformMapper::mapUiOffsetToCanvas in print).
#pragma once

#include <QPointF>
#include <QSizeF>
#include <QTransform>
#include <optional>

namespace framing {

enum class StraightenBasis {
  Cell,      // the whole cell (on screen)
  PhotoBox,  // the photo's area inside the stroke band (in print)
};

enum class SmallAngles {
  TurnWithoutZoom,  // below 0.01° the photo still turns, without straighten zoom
  Ignored,          // up to 0.01° the photo does not turn at all
};

struct Rules {
  bool coverExtraPixel;
  bool clampStoredValues;
  StraightenBasis zoomBasis;
  SmallAngles smallAngles;
};

inline constexpr Rules kOnScreen{true, true, StraightenBasis::Cell, SmallAngles::TurnWithoutZoom};
inline constexpr Rules kInPrint{false, false, StraightenBasis::PhotoBox, SmallAngles::Ignored};

inline constexpr double kMaxScale = 3.0;

// Cover size of a w × h photo in a W × H area. Any side not above 0 gives the
// area. With `extraPixel` the side that fits exactly grows by one pixel on
// each axis: W + 1 by W / r + 1, or r × H + 1 by H + 1, r = w / h.
QSizeF coverSize(QSizeF photo, QSizeF area, bool extraPixel);

// How much a photo turned by `degrees` must grow to still cover a box of
// `basis`: |cos a| + |sin a| × max(w / h, h / w). 1 for a flat angle (below
// 0.01°, or up to 0.01° with SmallAngles::Ignored) or an empty basis.
double straightenZoom(QSizeF basis, double degrees, SmallAngles rule = SmallAngles::TurnWithoutZoom);
// Whether `degrees` turns the photo at all under `rule`.
bool turns(double degrees, SmallAngles rule);

// 1.0 when crop-locked, else 0.5.
double minimumScale(bool cropLocked);
// Into [minimumScale, 3].
double clampScale(double scale, bool cropLocked);

// The offset limited so that the photo keeps covering the cell (crop-locked)
// or keeps a strip of 20 % of the smaller of photo and cell inside it. Works
// on the full cell and ignores the straighten zoom; (0, 0) without a cell.
QPointF clampOffset(QPointF offset, double scale, std::optional<QSizeF> cell, QSizeF photo, bool cropLocked);

// The stroke is drawn outside the photo: strokeExternal >= 0.5 and stroke > 0.
bool hasExternalStroke(double stroke, double strokeExternal);
// The band an external stroke takes from each edge of a cell: stroke × min side × 0.1.
double externalStrokeInset(QSizeF cell, double stroke);
// The photo area of a cell: the cell, or the cell less the external stroke band.
QSizeF photoArea(QSizeF cell, double stroke, double strokeExternal);

// `offset` measured in an area of `from` expressed in an area of `to`.
QPointF scaleOffset(QPointF offset, QSizeF from, QSizeF to);
// The offset of a cell that was `from` (full size) for the same cell at `to`:
// scaled by the ratio of the photo areas, each at least 1 pixel.
QPointF rebaseOffset(QPointF offset, QSizeF from, QSizeF to, double stroke, double strokeExternal);

struct Framing {
  QSizeF photo;  // pixel size of the picture drawn; may be empty when unknown
  QSizeF cell;   // the whole cell: straighten basis on screen, clamp box
  QSizeF area;   // the photo area the picture is cover-fitted into
  double scale = 1.0;
  double rotationDeg = 0.0;
  QPointF offset;  // from the area's centre, in the area's pixels
  bool cropLocked = false;
};

struct Placement {
  QSizeF fitted;            // the cover size the picture is drawn at
  double scale = 1.0;       // the scale used
  double zoom = 1.0;        // the straighten zoom used
  double rotationDeg = 0.0; // the angle used
  QPointF offset;           // the offset used
  // Maps the fitted rectangle centred on the origin to coordinates relative to
  // the area's centre: scale by scale × zoom, turn, move by the offset.
  QTransform transform;

  // Maps the picture's pixels (origin top left) to the area's coordinates
  // (origin at the area's top left corner).
  QTransform photoToArea(QSizeF photo, QSizeF area) const;
};

Placement place(const Framing& framing, const Rules& rules);

}  // namespace framing
