/*
 * Paints a project into an image in the template's own coordinates, with the painter scaled up to
 * the export size. Pictures and drawings are loaded first and handed to the same canvas painter
 * class with its grid, background and selection switched off. The save name is worked out
 * separately, from the project's name alone.
 */
#include "app/features/frame_designer/services/frame_png_export.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QThread>
#include <algorithm>

#include "app/core/services/picture_encoder.h"
#include "app/features/frame_designer/presentation/design_canvas_painter.h"

namespace {

// Needs a longer side above zero; outputSize checks this before calling, and render returns early
// on an empty size.
double exportScale(QSizeF templateSize) {
  return FramePngExport::kLongSide / std::max(templateSize.width(), templateSize.height());
}

}  // namespace

QSize FramePngExport::outputSize(QSizeF templateSize) {
  // Written as a negated test so that a side that is not a number is refused too. A 1200 x 800
  // template has scale 5 and gives 6000 x 4000.
  if (!(templateSize.width() > 0 && templateSize.height() > 0)) return {};
  const double r = exportScale(templateSize);
  return QSize(int(templateSize.width() * r), int(templateSize.height() * r));
}

DesignPictures FramePngExport::loadPictures(const DesignProject& project, const QString& dataFolder) {
  DesignPictures pictures;
  QThread* here = QThread::currentThread();
  const FrameTemplate& t = project.frameTemplate;
  // An empty custom path counts as none, and the template's own path is used instead.
  const bool custom = t.customImagePath && !t.customImagePath->isEmpty();
  const QString templatePath = custom ? *t.customImagePath : t.svgTemplatePath.value_or(QString());
  if (!templatePath.isEmpty()) {
    pictures.templateImage = DesignPictures::decodePicture(DesignAssetPath::localPath(templatePath, dataFolder));
  }
  if (const QString vectorPath = DesignCanvasPainter::templateVectorPath(t, dataFolder); !vectorPath.isEmpty()) {
    if (auto vector = DesignPictures::readVector(vectorPath, here)) pictures.vectors.insert(vectorPath, vector);
  }
  // Entries are keyed by the path DesignCanvasPainter gives for the element, so elements sharing a
  // file load it once. A file that fails is not recorded and is tried again for the next element
  // naming it.
  for (const DesignerElement& e : project.elements) {
    const QString path = DesignCanvasPainter::elementSourcePath(e, dataFolder);
    if (e.type == DesignerElementType::svg && !pictures.vectors.contains(path)) {
      if (auto vector = DesignPictures::readVector(path, here)) pictures.vectors.insert(path, vector);
    } else if (e.type == DesignerElementType::image && !pictures.pictures.contains(path)) {
      const QImage image = DesignPictures::decodePicture(path);
      if (!image.isNull()) pictures.pictures.insert(path, image);
    }
  }
  return pictures;
}

QImage FramePngExport::render(const DesignProject& project, const DesignText::FontLookup& fonts,
                              const QString& dataFolder) {
  const QSizeF templateSize = project.frameTemplate.size;
  const QSize size = outputSize(templateSize);
  // Also catches a template so narrow that its shorter side drops to 0 pixels: 10000 x 1 gives
  // 6000 x 0.
  if (size.isEmpty()) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};  // out of memory
  // A new QImage holds uninitialised pixels, which would show wherever the design draws nothing.
  image.fill(Qt::transparent);
  PictureEncoder::setDpi(image, kDpi);
  // The canvas painter keeps only a pointer to these, so they must live until paint() is done.
  const DesignPictures pictures = loadPictures(project, dataFolder);
  const DesignCanvasPainter designPainter{.project = project,
                                          .showGrid = false,
                                          .showBackground = false,
                                          .showSelection = false,
                                          .pictures = &pictures,
                                          .fonts = fonts,
                                          .dataFolder = dataFolder};
  QPainter painter(&image);
  const double r = exportScale(templateSize);
  painter.scale(r, r);
  designPainter.paint(painter);
  return image;
}

// "Gold  frame 2" becomes "Gold_frame_2.png". White space at either end becomes "_" too, as the
// name is not trimmed.
QString FramePngExport::suggestedFileName(const QString& projectName) {
  static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
  // A project named after a PNG template ("Project gold.png") already ends in the extension.
  return withPngSuffix(QString(projectName).replace(whiteSpace, QStringLiteral("_")));
}

// Another extension is kept, not replaced: "a.jpg" becomes "a.jpg.png", while "a.PNG" stays.
QString FramePngExport::withPngSuffix(const QString& path) {
  if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) return path;
  return path + QStringLiteral(".png");
}
