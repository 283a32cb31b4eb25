// The painted icons of the frame designer screen's app bar, tabs and toolbar.
#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

class FrameDesignerPageIcons {
 public:
  FrameDesignerPageIcons() = delete;

  enum class Glyph {
    Swap,          // two arrows passing each other
    GridOn,        // a square divided in nine
    GridOff,       // the same grid struck through
    Download,      // an arrow down into a tray
    Category,      // two squares and two circles
    TextFields,    // a large and a small T
    Pointer,       // a mouse arrow
    Copy,          // two overlapping sheets
    BringToFront,  // a filled sheet over an outlined one
    SendToBack,    // an outlined sheet over a filled one
  };

  // Draws `glyph` filling `box` (kept square, centred) in `color`.
  static void paint(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color);
  static QIcon icon(Glyph glyph, const QColor& color, int size);
};
