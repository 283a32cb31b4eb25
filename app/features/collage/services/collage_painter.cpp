#include "app/features/collage/services/collage_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <cmath>
#include <memory>
#include <vector>

#include "app/core/framing/framing_geometry.h"
#include "app/features/effects/models/image_effects_model.h"
#include "app/features/effects/rendering/color_matrix_builder.h"
#include "app/features/effects/rendering/pixel_effects.h"
#include "app/features/effects/rendering/print_canvas_composer.h"

namespace {

constexpr double kLineHeight = 1.1;
// The height of the picture a caption's lines are broken on: large enough that
// whole-pixel font sizes stay close to the caption's own.
constexpr double kReferenceHeight = 1000;

// A caption laid out on the reference picture, one layout for each of its
// lines, each line in its own direction; lines centred in that width.
struct CaptionLayout {
  std::vector<std::unique_ptr<QTextLayout>> paragraphs;
  QRectF block;          // where the caption's lines lie on the picture
  QPointF layoutOrigin;  // where the layouts are drawn, in reference units from the block's centre
  double scale = 1;      // reference units to picture units
};

std::optional<CaptionLayout> layOut(const CollageTextItem& caption, QSizeF picture, QSizeF shape, QFont font) {
  if (caption.text.trimmed().isEmpty() || !(picture.width() > 0) || !(picture.height() > 0)) return std::nullopt;
  const QSizeF aspectOf = shape.width() > 0 && shape.height() > 0 ? shape : picture;
  const double width = kReferenceHeight * aspectOf.width() / aspectOf.height();
  const double fontPixels = caption.fontSizeFrac * kReferenceHeight;
  font.setPixelSize(std::max(1, int(std::lround(fontPixels))));
  // An installed family may come in a face heavier than regular: only bold raises it.
  if (caption.bold && font.weight() < QFont::Bold) font.setWeight(QFont::Bold);

  const double lineHeight = fontPixels * kLineHeight;
  double widest = 0;
  int lines = 0;
  CaptionLayout out;
  for (const QString& paragraph : caption.text.split(QLatin1Char('\n'))) {
    auto layout = std::make_unique<QTextLayout>(paragraph, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    // As the caption fields show each line: from its first strong letter, left to right without one.
    option.setTextDirection(paragraph.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout->setTextOption(option);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, lines * lineHeight + (lineHeight - line.height()) / 2));
      widest = std::max(widest, std::min(width, line.naturalTextWidth()));
      ++lines;
    }
    layout->endLayout();
    out.paragraphs.push_back(std::move(layout));
  }

  out.scale = picture.height() / kReferenceHeight;
  const QSizeF block = QSizeF(widest, lines * lineHeight) * out.scale;
  const QPointF centre(caption.cx * picture.width(), caption.cy * picture.height());
  out.block = QRectF(centre - QPointF(block.width() / 2, block.height() / 2), block);
  // The lines are centred in the layouts' width, so its middle is the block's middle.
  out.layoutOrigin = QPointF(-width / 2, -lines * lineHeight / 2);
  return out;
}

}  // namespace

QRectF CollagePainter::fitRect(QSizeF photo, const QRectF& cell) {
  const QSizeF fit = framing::coverSize(photo, cell.size(), false);
  return QRectF(cell.center() - QPointF(fit.width() / 2, fit.height() / 2), fit);
}

void CollagePainter::paintPhoto(QPainter& painter, const QImage& picture, QSizeF photo, const QRectF& cell,
                                double cornerRadius, const PhotoPose& pose) {
  if (picture.isNull() || cell.isEmpty()) return;
  const QRectF fit = fitRect(photo.isEmpty() ? QSizeF(picture.size()) : photo, cell);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  if (cornerRadius > 0) {
    clip.addRoundedRect(cell, cornerRadius, cornerRadius);
  } else {
    clip.addRect(cell);
  }
  painter.setClipPath(clip, Qt::IntersectClip);
  painter.translate(fit.center() + pose.offset);
  painter.rotate(pose.rotation);
  painter.scale(pose.scale, pose.scale);
  painter.drawImage(QRectF(QPointF(-fit.width() / 2, -fit.height() / 2), fit.size()), picture);
  painter.restore();
}

QImage CollagePainter::previewEffects(const QImage& picture, const ImageEffectsModel& effects, double pixelsPerUnit) {
  if (!effects.hasEffects()) return picture;
  QImage out = picture;
  const ColorMatrix matrix = ColorMatrixBuilder::createCombinedMatrix(effects);
  if (!ColorMatrixBuilder::isIdentity(matrix)) out = PixelEffects::applyColorMatrix(out, matrix);
  const double blur = effects.getEffect(EffectType::blur);
  if (blur > 0 && pixelsPerUnit > 0) out = PrintCanvasComposer::gaussianBlur(out, 2 * blur * pixelsPerUnit);
  return out;
}

void CollagePainter::paintCaption(QPainter& painter, const CollageTextItem& caption, QSizeF picture, QSizeF shape,
                                  QFont font) {
  const std::optional<CaptionLayout> laid = layOut(caption, picture, shape, std::move(font));
  if (!laid) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(QColor::fromRgba(caption.colorValue));
  painter.translate(laid->block.center());
  painter.scale(laid->scale, laid->scale);
  for (const auto& paragraph : laid->paragraphs) paragraph->draw(&painter, laid->layoutOrigin);
  painter.restore();
}

QRectF CollagePainter::captionRect(const CollageTextItem& caption, QSizeF picture, QSizeF shape, QFont font) {
  const std::optional<CaptionLayout> laid = layOut(caption, picture, shape, std::move(font));
  return laid ? laid->block : QRectF();
}
