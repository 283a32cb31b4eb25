// The letters of a text element laid out as the canvas and the export draw
// them: one line per line of the text, never wrapped, each centred in the
// block, each in the direction of its first strong letter (left to right
// without one); with an outline stroked round the glyphs.
#pragma once

#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QRgb>
#include <QSizeF>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <vector>

#include "app/features/frame_designer/models/designer_element.h"

class QPainter;

class DesignText {
 public:
  // A family name, weight and slant turned into a font; called on the painting thread.
  using FontLookup = std::function<QFont(const QString& family, int weight, bool italic)>;

  static constexpr double kDefaultFontSize = 80;

  // `blockWidth` > 0 centres the lines in that width; otherwise the block is
  // as wide as its widest line.
  DesignText(const DesignerElement& element, const FontLookup& fonts, double blockWidth = 0);

  // The element's style, or its colour at size 80 and weight 400 without one.
  static QFont font(const DesignerElement& element, const FontLookup& fonts);
  static QRgb color(const DesignerElement& element);

  // Width of the block, height of all its lines.
  QSizeF size() const { return size_; }
  // The first line alone, as wide as its letters.
  QSizeF firstLineSize() const { return firstLine_; }
  // The glyph outlines, the block's top-left corner at the origin.
  QPainterPath glyphOutlines() const;

  // Draws the block with its top-left corner at `topLeft`: the outline (when
  // the element's strokeWidth is above 0) and the letters over it.
  void paint(QPainter& painter, QPointF topLeft) const;

 private:
  // Lays the lines out one under the other; their height.
  double layOut(double lineWidth);

  DesignerElement element_;
  std::vector<std::unique_ptr<QTextLayout>> paragraphs_;  // one for each line of the text
  QSizeF size_;
  QSizeF firstLine_;
};
