// Reads a picture file upright (its EXIF orientation applied), reduced while decoding where the format allows.
#pragma once

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>
#include <string>

namespace host {

class UprightPicture {
 public:
  // `path` as the channels carry it: UTF-8 bytes of a file name.
  explicit UprightPicture(const std::string& path);

  // The upright size in pixels; invalid when the header cannot be read.
  QSize size() const { return size_; }

  // The whole picture upright, reduced to `scaledTo` (an upright size) when
  // given. Null when the file cannot be decoded or would take more than the
  // program's decode budget; errorString() says why.
  QImage read(QSize scaledTo = {});
  QString errorString() const { return error_; }

 private:
  QString path_;
  QImageReader reader_;
  QSize size_;
  bool turnsSides_ = false;  // the stored picture is a quarter turn off upright
  QString error_;
};

// What decoding the picture at `path`, stored `stored` in `format` and
// decoded into `decoded`, takes to `target` (stored orientation; invalid for
// whole): a progressive JPEG's coefficients at any scale, the decoded pixels,
// which only a JPEG reader reduces, and the copies scaling makes.
qint64 decodeBytes(const QString& path, const QByteArray& format, QImage::Format decoded, QSize stored,
                   QSize target);

// The picture turned a quarter clockwise.
QImage turnedClockwise(const QImage& image);


}  // namespace host
