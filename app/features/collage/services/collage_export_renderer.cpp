#include "app/features/collage/services/collage_export_renderer.h"

#include <QFileInfo>
#include <QPainter>
#include <cmath>

#include "app/core/framing/framing_geometry.h"
#include "app/core/services/picture_decoder.h"
#include "app/features/collage/models/collage_cover_rule.h"
#include "app/features/collage/models/collage_geometry.h"
#include "app/features/collage/services/collage_painter.h"

QString CollageExportRenderer::unreadableReason(const QString& path, const QString& decoderError) {
  if (!QFileInfo::exists(path)) return QStringLiteral("file not found");
  return decoderError.isEmpty() ? QStringLiteral("not a readable picture") : decoderError;
}

QSizeF CollageExportRenderer::unitScale(QSize output, std::optional<QSizeF> canvasSize) {
  if (canvasSize && canvasSize->width() > 0 && canvasSize->height() > 0) {
    return {output.width() / canvasSize->width(), output.height() / canvasSize->height()};
  }
  return {1, 1};
}

CollageExportRenderer::Output CollageExportRenderer::render(const CollageExportJob& job) {
  Output out;
  const QSize size = job.size;
  if (size.width() <= 0 || size.height() <= 0 || qint64(size.width()) * size.height() > PictureDecoder::kMaxPixels) {
    return out;
  }
  out.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
  if (out.image.isNull()) return out;
  const CollageProject& project = job.project;
  out.image.fill(QColor::fromRgba(project.backgroundColor));

  QPainter painter(&out.image);
  const CollageGeometry geometry(project, QSizeF(size));
  const QSizeF units = unitScale(size, job.canvasSize);
  const double blurUnit = std::sqrt(units.width() * units.height());

  for (const CollagePhotoItem& item : project.photoItems) {
    if (!project.isInGrid(item.row, item.col) || project.isCovered(item.row, item.col) || !item.isReal()) continue;
    const QRectF cell = geometry.cellRect(item.row, item.col);
    if (cell.isEmpty()) continue;
    const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(item.imagePath);
    if (!info) {
      out.skipped.append({item.imagePath, unreadableReason(item.imagePath)});
      continue;
    }
    const QSizeF photo = item.pixelSize().isEmpty() ? QSizeF(info->size) : item.pixelSize();
    const QPointF offset(item.offset.x() * units.width(), item.offset.y() * units.height());
    const CollageCoverRule::Pose pose = CollageCoverRule::apply(cell.size(), photo, item.rotation, item.scale, offset);

    // Decoded at the size it is drawn at, never larger than the file.
    const QSizeF fit = framing::coverSize(photo, cell.size(), false);
    const QSize drawn(int(std::min(std::ceil(fit.width() * pose.scale), double(info->size.width()))),
                      int(std::min(std::ceil(fit.height() * pose.scale), double(info->size.height()))));
    QString error;
    QImage picture =
        PictureDecoder::decode(item.imagePath, {.scaledSize = PictureDecoder::fitWithin(info->size, drawn), .onWhite = true},
                               &error);
    if (picture.isNull()) {
      out.skipped.append({item.imagePath, unreadableReason(item.imagePath, error)});
      continue;
    }
    if (item.effects) {
      picture = CollagePainter::previewEffects(picture, *item.effects, blurUnit * picture.width() / fit.width());
    }
    CollagePainter::paintPhoto(painter, picture, photo, cell, project.cellBorderRadius,
                               {pose.scale, item.rotation, pose.offset});
  }

  for (const CollageTextItem& caption : project.textItems) {
    CollagePainter::paintCaption(painter, caption, QSizeF(size), project.size.pixelSize(),
                                 job.captionFonts.value(caption.id));
  }
  painter.end();
  return out;
}
