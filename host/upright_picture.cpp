#include "host/upright_picture.h"

#include <QFile>
#include <QTransform>
#include <iostream>

#include "base/picture_cost.h"
#include "base/pictures/picture_file.h"
#include "base/pictures/picture_reduction.h"
#include "base/pictures/picture_room.h"
#include "base/pictures/srgb_picture.h"

namespace host {

qint64 decodeBytes(const QString& path, const QByteArray& format, QImage::Format decoded, QSize stored,
                   QSize target) {
  qint64 fixed = 0, pixels = qint64(stored.width()) * stored.height();
  if (format == "jpeg") {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
      fixed = base::jpegCoefficientBytes([&file](char* into, std::int64_t size) { return file.read(into, size); });
    if (target.isValid())
      pixels = base::jpegReducedPixels(stored.width(), stored.height(), target.width(), target.height());
  }
  qint64 bytes = fixed + pixels * pictures::decodedBytesPerPixel(decoded, format);
  if (target.isValid() && target != stored)
    bytes += pixels * pictures::scalingCopyBytesPerPixel(decoded) + qint64(target.width()) * target.height() * 4;
  return bytes;
}

UprightPicture::UprightPicture(const std::string& path)
    : path_(QFile::decodeName(QByteArray::fromStdString(path))), reader_(path_) {
  reader_.setAutoTransform(true);
  const QSize stored = reader_.size();
  turnsSides_ = reader_.transformation().testFlag(QImageIOHandler::TransformationRotate90);
  if (stored.isValid()) size_ = turnsSides_ ? stored.transposed() : stored;
}

QImage UprightPicture::read(QSize scaledTo) {
  // The reader reduces the stored picture and turns it afterwards.
  QSize target;
  if (scaledTo.isValid() && !scaledTo.isEmpty() && size_.isValid() && scaledTo != size_)
    target = turnsSides_ ? scaledTo.transposed() : scaledTo;
  const bool ownScaling = target.isValid() && !pictures::reducesWell(reader_.imageFormat());
  // A photo's file is read whole before the decode waits for the room, so
  // that a file that stops answering holds this read alone, never the room;
  // a larger one is decoded as it is read.
  const std::unique_ptr<pictures::PictureFile> file = pictures::PictureFile::open(path_, &error_);
  if (!file) return {};
  // Damaged, whatever size it claims.
  if (pictures::endsBeforeItsPixels(file->device())) {
    error_ = pictures::pixelsMissingError();
    return {};
  }
  qint64 cost = 0;
  if (size_.isValid()) {
    const QSize stored = turnsSides_ ? size_.transposed() : size_;
    cost = decodeBytes(path_, reader_.format(), reader_.imageFormat(), stored, target);
    if (cost > base::kPictureDecodeBudgetBytes) {
      error_ = QStringLiteral("picture too large to decode");
      return {};
    }
  }
  QImageReader reader(&file->device(), reader_.format());
  reader.setAutoTransform(true);
  if (target.isValid() && !ownScaling) reader.setScaledSize(target);
  // Within the room the application's decodes share: together they stay in it.
  const pictures::RoomHold room(cost + file->heldBytes(reader_.format()));
  QString note;
  QImage image = pictures::readInSrgb(reader, &note);
  if (!note.isEmpty()) std::cerr << "UprightPicture: " << note.toStdString() << " (" << path_.toStdString() << ")\n";
  if (image.isNull()) {
    error_ = reader.errorString();
    return {};
  }
  if (!size_.isValid()) size_ = image.size();
  if (ownScaling) {
    image = pictures::reducedThrough8Bit(std::move(image), scaledTo);
    if (image.isNull()) error_ = QStringLiteral("not enough memory");
  }
  return image;
}

QImage turnedClockwise(const QImage& image) { return image.transformed(QTransform().rotate(90)); }

}  // namespace host
