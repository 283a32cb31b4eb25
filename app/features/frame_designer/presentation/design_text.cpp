#include "app/features/frame_designer/presentation/design_text.h"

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
  const QFont letters = font(element, fonts);
  for (const QString& paragraph : element.text.value_or(QString()).split(QLatin1Char('\n'))) {
    auto layout = std::make_unique<QTextLayout>(paragraph, letters);
    QTextOption option(Qt::AlignHCenter);
    // Each line its own direction, from its first strong letter (left to right without one, as
    // the text fields show it): "Sale 50%!" and a Hebrew sentence each read the same under
    // either interface language, on screen and in print.
    option.setTextDirection(paragraph.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    paragraphs_.push_back(std::move(layout));
  }
  // First at the widest width to measure the lines, then at the block's width to centre them.
  layOut(1e7);
  double widest = 0;
  for (const auto& paragraph : paragraphs_)
    for (int i = 0; i < paragraph->lineCount(); ++i) widest = std::max(widest, paragraph->lineAt(i).naturalTextWidth());
  const double width = blockWidth > 0 ? blockWidth : widest;
  const double height = layOut(width);
  // Even an empty text has its one (empty) line.
  const QTextLine first = paragraphs_.front()->lineAt(0);
  size_ = QSizeF(width, height);
  firstLine_ = QSizeF(first.naturalTextWidth(), first.height());
}

double DesignText::layOut(double lineWidth) {
  double y = 0;
  for (const auto& paragraph : paragraphs_) {
    paragraph->clearLayout();
    paragraph->beginLayout();
    for (QTextLine line = paragraph->createLine(); line.isValid(); line = paragraph->createLine()) {
      line.setLineWidth(lineWidth);
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    paragraph->endLayout();
  }
  return y;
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
  for (const auto& paragraph : paragraphs_) {
    for (int i = 0; i < paragraph->lineCount(); ++i) {
      for (const QGlyphRun& run : paragraph->lineAt(i).glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
          path.addPath(raw.pathForGlyph(glyphs[g]).translated(positions[g]));
        }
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
  for (const auto& paragraph : paragraphs_) paragraph->draw(&painter, topLeft);
  painter.restore();
}
