#include "app/features/frame_designer/presentation/design_pictures.h"

#include <QSvgRenderer>
#include <QThread>

#include "app/core/services/file_bytes.h"
#include "app/core/services/picture_decoder.h"

QImage DesignPictures::decodePicture(const QString& localPath) {
  // Vector files are drawn by their own layer, never as a picture.
  if (localPath.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) return {};
  const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(localPath);
  if (!info) return {};
  PictureDecoder::Options options;
  if (info->size.width() > kMaxSide || info->size.height() > kMaxSide) {
    options.scaledSize = PictureDecoder::fitWithin(info->size, QSize(kMaxSide, kMaxSide));
  }
  return PictureDecoder::decode(localPath, options);
}

std::optional<QSize> DesignPictures::readPictureSize(const QString& localPath) {
  const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(localPath);
  if (!info || info->size.isEmpty()) return std::nullopt;
  if (decodePicture(localPath).isNull()) return std::nullopt;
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
