// The small icons of the photo cells and the size dialog, drawn with QPainter
// paths so that they stay sharp at any size and need no asset files.
//
//   PaintedIcons::paint(painter, PaintedIcons::Glyph::Star, QRectF(0, 0, 18, 18), Qt::white);
//   button->setIcon(PaintedIcons::icon(PaintedIcons::Glyph::Delete, color, 18));
#pragma once

#include <QColor>
#include <QIcon>
#include <QPointF>
#include <QRectF>
#include <functional>

class QPainter;
class QPainterPath;

class PaintedIcons {
 public:
  PaintedIcons() = delete;

  enum class Glyph {
    Edit,         // a pencil
    Reset,        // a circular arrow
    Star,         // a filled five-pointed star
    StarOutline,  // the same star, outlined
    Face,         // a face with eyes and a smile
    Sparkle,      // a four-pointed sparkle with a small one beside it
    Robot,        // a robot head
    Crop,         // two crop corners
    Delete,       // a bin
    Add,          // a plus
    Remove,       // a minus
    ArrowBack,    // an arrow pointing to the start of the line
    Info,         // an "i" in a circle
    BrokenImage,  // a picture torn in two
  };

  // Draws `glyph` filling `box` (kept square, centred) in `color`.
  static void paint(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color);
  // An icon of `size` logical pixels, sharp at every device pixel ratio up to 3.
  static QIcon icon(Glyph glyph, const QColor& color, int size);
  // An icon of `size` logical pixels that `draw` paints into a square box, at
  // every device pixel ratio up to 3; for the other painted icon sets.
  static QIcon iconFrom(int size, const std::function<void(QPainter&, const QRectF&)>& draw);
  // The start of every painted icon set's glyph: saves the painter and maps a
  // 24 by 24 drawing box onto `box` (kept square, centred), with a round
  // 2-unit pen of `color` and no brush. False, with nothing saved, for an
  // empty box; otherwise the caller restores the painter when done.
  static bool beginGlyph(QPainter& painter, const QRectF& box, const QColor& color);
  // Adds an open arrow head (two strokes meeting at `tip`) pointing along the
  // unit vector `dir`, each stroke `size` units back and to the side.
  static void arrowHead(QPainterPath& path, QPointF tip, QPointF dir, double size);
};
