#include "app/features/frame_designer/presentation/design_text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <cmath>

DesignText::DesignText(const DesignerElement& element, const FontLookup& fonts, double blockWidth)
    : element_(element) {
  QString text = element.text.value_or(QString());
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  layout_ = std::make_unique<QTextLayout>(text, font(element, fonts));
  QTextOption option(Qt::AlignHCenter);
  // Its own direction, from its first strong letter: "Sale 50%!" and a Hebrew
  // sentence each read the same under either interface language, on screen and in print.
  option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  option.setWrapMode(QTextOption::NoWrap);
  layout_->setTextOption(option);
  layout_->setCacheEnabled(true);
  // First at the widest width to measure the lines, then at the block's width to centre them.
  layOut(1e7);
  double widest = 0;
  for (int i = 0; i < layout_->lineCount(); ++i) widest = std::max(widest, layout_->lineAt(i).naturalTextWidth());
  const double width = blockWidth > 0 ? blockWidth : widest;
  layOut(width);
  const double lineHeight = QFontMetricsF(layout_->font()).height();
  double height = 0;
  for (int i = 0; i < layout_->lineCount(); ++i) height += layout_->lineAt(i).height();
  size_ = QSizeF(width, layout_->lineCount() > 0 ? height : lineHeight);
  firstLine_ = layout_->lineCount() > 0 ? QSizeF(layout_->lineAt(0).naturalTextWidth(), layout_->lineAt(0).height())
                                        : QSizeF(0, lineHeight);
}

void DesignText::layOut(double lineWidth) {
  layout_->clearLayout();
  layout_->beginLayout();
  double y = 0;
  for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
    line.setLineWidth(lineWidth);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout_->endLayout();
}

QFont DesignText::font(const DesignerElement& element, const FontLookup& fonts) {
  const ElementTextStyle style = element.textStyle.value_or(ElementTextStyle{});
  const QString family = style.family.value_or(QString());
  const int weight = style.fontWeight.value_or(400);
  const bool italic = style.italic.value_or(false);
  QFont font = fonts ? fonts(family, weight, italic) : QFont();
  if (!fonts) {
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    font.setItalic(italic);
  }
  // Qt takes whole pixels; unhinted, so the letters scale evenly with the zoom.
  font.setPixelSize(std::max(1, int(std::lround(style.fontSize.value_or(kDefaultFontSize)))));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

QRgb DesignText::color(const DesignerElement& element) {
  return element.textStyle && element.textStyle->color ? *element.textStyle->color : element.color;
}

QPainterPath DesignText::glyphOutlines() const {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  for (int i = 0; i < layout_->lineCount(); ++i) {
    for (const QGlyphRun& run : layout_->lineAt(i).glyphRuns()) {
      const QRawFont raw = run.rawFont();
      const QList<quint32> glyphs = run.glyphIndexes();
      const QList<QPointF> positions = run.positions();
      for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
        path.addPath(raw.pathForGlyph(glyphs[g]).translated(positions[g]));
      }
    }
  }
  return path;
}

void DesignText::paint(QPainter& painter, QPointF topLeft) const {
  painter.save();
  if (element_.strokeWidth > 0) {
    // Centred on the glyph edges: the letters drawn next cover its inner half.
    QPainterPathStroker stroker;
    stroker.setWidth(element_.strokeWidth);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    painter.fillPath(stroker.createStroke(glyphOutlines()).translated(topLeft), QColor::fromRgba(element_.strokeColor));
  }
  painter.setPen(QColor::fromRgba(color(element_)));
  layout_->draw(&painter, topLeft);
  painter.restore();
}
