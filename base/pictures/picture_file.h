// A picture file as the program's decodes read it, the application's and the
// host's alike, and checked for pixels its file does not hold. A file of up to
// kReadWholeFirstBytes is read whole before the decode takes its part of the
// room, which then counts its bytes too; a larger one is decoded as it is
// read, within the decode's part: several held whole at once beside the room
// would pass the memory it bounds.
//
//   const std::unique_ptr<pictures::PictureFile> file = pictures::PictureFile::open(path, &why);
//   if (file && !pictures::endsBeforeItsPixels(file->device())) {
//     const pictures::RoomHold hold(cost + file->heldBytes(format));
//     QImageReader reader(&file->device()); ...
//   }
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QString>
#include <memory>
#include <optional>

namespace pictures {

// The largest file a decode reads whole before it waits for the room: a
// phone's or a camera's photo. One on a share that stops answering then holds
// only its read, never the room that the other decodes wait for.
inline constexpr qint64 kReadWholeFirstBytes = qint64(16) << 20;

// Whether the decode of the open `file` reads it whole first: a pipe, which
// tells no size, or a file of up to kReadWholeFirstBytes.
bool readsWholeFirst(const QFileDevice& file);

// A picture file opened for its decode: read whole first when
// readsWholeFirst says so, else read by the decode as it goes.
class PictureFile {
 public:
  // None, with the reason in *error, when it cannot be opened or read, or
  // holds more than the whole room (kRoomBytes).
  static std::unique_ptr<PictureFile> open(const QString& path, QString* error);

  // Reads the file from its start.
  QIODevice& device() { return bytes_ ? static_cast<QIODevice&>(buffer_) : file_; }
  // The whole file when it was read first; else null.
  const QByteArray* bytes() const { return bytes_ ? &*bytes_ : nullptr; }
  qint64 size() const { return bytes_ ? bytes_->size() : file_.size(); }
  // The file's bytes its decode holds while it runs, to be counted in the
  // room: all of them when they were read first, else what a reader of
  // `format` that keeps the whole file reads (Qt's WebP reader).
  qint64 heldBytes(const QByteArray& format) const { return bytes_ || format == "webp" ? size() : 0; }

 private:
  explicit PictureFile(const QString& path) : file_(path) {}
  QFile file_;
  std::optional<QByteArray> bytes_;
  QBuffer buffer_;
};

// The whole file at `path`. A file on a share that stops answering holds
// only the read, never the room that the other decodes wait for. None, with
// the reason in *error, when it cannot be opened or read, or holds more than
// the whole room (kRoomBytes): no decode could keep it beside its pixels.
std::optional<QByteArray> readWhole(const QString& path, QString* error);

// Whether the picture, stored without compression, ends before the pixels
// its header lays out (base::endsBeforeItsPixels): damaged. `device` is a
// file or a buffer that can seek, read from its start and left where it was.
bool endsBeforeItsPixels(QIODevice& device);
bool endsBeforeItsPixels(const QByteArray& bytes);

// Why a decode refused such a picture.
QString pixelsMissingError();

}  // namespace pictures
