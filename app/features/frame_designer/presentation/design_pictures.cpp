#include "app/features/frame_designer/presentation/design_pictures.h"

#include <QSvgRenderer>
#include <QThread>

#include "app/core/services/file_bytes.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/services/picture_file_check.h"

QImage DesignPictures::decodePicture(const QString& localPath, QSize bound) {
  // Vector files are drawn by their own layer, never as a picture.
  if (localPath.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) return {};
  const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(localPath);
  if (!info || info->size.isEmpty()) return {};
  bound = bound.boundedTo(QSize(kMaxSide, kMaxSide)).expandedTo(QSize(1, 1));
  PictureDecoder::Options options;
  if (info->size.width() > bound.width() || info->size.height() > bound.height()) {
    options.scaledSize = PictureDecoder::fitWithin(info->size, bound);
  }
  QImage image = PictureDecoder::decode(localPath, options);
  if (!image.isNull() && image.width() < info->size.width())
    image.setDevicePixelRatio(double(image.width()) / info->size.width());
  return image;
}

std::optional<QSize> DesignPictures::readPictureSize(const QString& localPath) {
  const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(localPath);
  if (!info || info->size.isEmpty()) return std::nullopt;
  // A small decode tells whether the pixels read, and a JPEG cut short, whose
  // lower part would come out grey, is refused too; the whole picture is
  // decoded only where it is shown, at the size it is shown.
  if (picture_file_check::check(localPath) != PictureFileProblem::None) return std::nullopt;
  return info->size;
}

std::shared_ptr<QSvgRenderer> DesignPictures::readVector(const QString& localPath, QThread* owner) {
  const Result<QByteArray> bytes = readFileBytes(localPath);
  if (bytes.isFailure()) return nullptr;
  auto renderer = std::make_shared<QSvgRenderer>(bytes.value());
  if (!renderer->isValid()) return nullptr;
  if (owner && owner != QThread::currentThread()) renderer->moveToThread(owner);
  return renderer;
}
