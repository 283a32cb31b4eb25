// Build-time tool: draws the pictures of the built-in frame templates into a
// data folder, at the size the frame designer exports them: a white band as
// wide as the template's padding around a fully transparent opening.
//
//   frame_template_pictures <data folder>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <cmath>
#include <cstdio>

#include "app/core/services/file_bytes.h"
#include "app/core/services/picture_encoder.h"
#include "app/features/frame_designer/models/frame_template.h"
#include "app/features/frame_designer/services/frame_png_export.h"

namespace {

QImage drawTemplate(const FrameTemplate& t) {
  const QSize size = FramePngExport::outputSize(t.size);
  const double r = double(size.width()) / t.size.width();
  // Whole pixels, so the band's edge stays sharp.
  auto px = [r](double v) { return int(std::lround(v * r)); };
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::white);
  const QRect opening(QPoint(px(t.padding.left()), px(t.padding.top())),
                      QPoint(size.width() - px(t.padding.right()) - 1, size.height() - px(t.padding.bottom()) - 1));
  QPainter painter(&image);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(opening, Qt::transparent);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
    return 2;
  }
  const QString dataFolder = QString::fromLocal8Bit(argv[1]);
  for (const FrameTemplate& t : FrameTemplate::getDefaultTemplates()) {
    const QString path = dataFolder + QLatin1Char('/') + t.svgTemplatePath.value_or(QString());
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray png = PictureEncoder::encode(drawTemplate(t), "png");
    if (png.isEmpty()) {
      std::fprintf(stderr, "%s: PNG encoding failed\n", qPrintable(path));
      return 1;
    }
    if (const Result<void> written = writeFileBytes(path, png); written.isFailure()) {
      std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(written.error()->message));
      return 1;
    }
  }
  return 0;
}
