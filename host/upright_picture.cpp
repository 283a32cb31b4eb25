#include "host/upright_picture.h"

#include <QFile>
#include <QTransform>

namespace host {

UprightPicture::UprightPicture(const std::string& path)
    : reader_(QFile::decodeName(QByteArray::fromStdString(path))) {
  reader_.setAutoTransform(true);
  const QSize stored = reader_.size();
  turnsSides_ = reader_.transformation().testFlag(QImageIOHandler::TransformationRotate90);
  if (stored.isValid()) size_ = turnsSides_ ? stored.transposed() : stored;
}

QImage UprightPicture::read(QSize scaledTo) {
  // The reader reduces the stored picture and turns it afterwards.
  if (scaledTo.isValid() && !scaledTo.isEmpty() && size_.isValid() && scaledTo != size_) {
    reader_.setScaledSize(turnsSides_ ? scaledTo.transposed() : scaledTo);
  }
  QImage image = reader_.read();
  if (image.isNull()) {
    error_ = reader_.errorString();
    return {};
  }
  if (!size_.isValid()) size_ = image.size();
  return image;
}

QImage turnedClockwise(const QImage& image) { return image.transformed(QTransform().rotate(90)); }

}  // namespace host
