// The icons of the effects panel and the full-screen editor, drawn with
// QPainter paths so that they stay sharp at any size and need no asset files.
//
//   button->setIcon(EffectsIcons::icon(EffectsIcons::Glyph::Close, color, 18));
#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

class EffectsIcons {
 public:
  EffectsIcons() = delete;

  enum class Glyph {
    Close,        // a cross
    MagicWand,    // a wand with sparkles
    Fullscreen,   // four corners
    LockClosed,
    LockOpen,
    Portrait,     // an upright rectangle
    Landscape,    // a lying rectangle
    Move,         // four arrow heads around a centre
    ArrowLeft,
    ArrowRight,
    ArrowUp,
    ArrowDown,
    Centre,       // a ring around a dot
    ChevronLeft,
    ChevronRight,
    ExpandMore,   // a chevron pointing down
    ExpandLess,   // a chevron pointing up
    Check,
    Tune,         // three sliders
    Frame,        // a picture inside a border
    Refresh,      // an open circular arrow
  };

  // Draws `glyph` filling `box` (kept square, centred) in `color`.
  static void paint(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color);
  // An icon of `size` logical pixels, sharp at every device pixel ratio up to 3.
  static QIcon icon(Glyph glyph, const QColor& color, int size);
};
