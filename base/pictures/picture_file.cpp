/*
 * Opens picture files for decoding, either held whole in memory or left open to be read on demand,
 * and tests pictures for missing pixels. PictureFile::open asks readsWholeFirst which way applies;
 * for a whole read it takes the bytes from readWhole and serves them through a buffer. Both ways
 * refuse more than kRoomBytes.
 */
#include "base/pictures/picture_file.h"

#include <QFile>

#include "base/pictures/picture_room.h"
#include "base/uncompressed_pixels.h"

namespace pictures {

std::optional<QByteArray> readWhole(const QString& path, QString* error) {
  const auto fail = [error](const QString& why) -> std::optional<QByteArray> {
    if (error) *error = why;
    return std::nullopt;
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot open the file: ") + file.errorString());
  if (!file.isSequential() && file.size() > kRoomBytes) return fail(QStringLiteral("picture file too large"));
  QByteArray bytes;
  if (!file.isSequential()) {
    bytes = file.readAll();
  } else {
    // A pipe tells no size: read in parts, up to the same limit.
    constexpr qint64 kPart = qint64(1) << 20;
    for (;;) {
      const QByteArray part = file.read(kPart);
      if (part.isEmpty()) break;
      // Tested before appending, so the gathered bytes never pass kRoomBytes.
      if (bytes.size() + part.size() > kRoomBytes) return fail(QStringLiteral("picture file too large"));
      bytes.append(part);
    }
  }
  // A failed read can look like the end of the file, so the error state decides; an empty file
  // without an error gives empty bytes, not nullopt.
  if (file.error() != QFileDevice::NoError) return fail(QStringLiteral("cannot read the file: ") + file.errorString());
  return bytes;
}

std::unique_ptr<PictureFile> PictureFile::open(const QString& path, QString* error) {
  std::unique_ptr<PictureFile> opened(new PictureFile(path));
  QFile& file = opened->file_;
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot open the file: ") + file.errorString();
    return nullptr;
  }
  if (!readsWholeFirst(file)) {
    if (file.size() <= kRoomBytes) return opened;
    if (error) *error = QStringLiteral("picture file too large");
    return nullptr;
  }
  file.close();
  opened->bytes_ = readWhole(path, error);
  if (!opened->bytes_) return nullptr;
  // The buffer points at bytes_ inside the heap object, so the bytes must stay in place while it
  // is in use.
  opened->buffer_.setBuffer(&*opened->bytes_);
  opened->buffer_.open(QIODevice::ReadOnly);
  return opened;
}

bool readsWholeFirst(const QFileDevice& file) { return file.isSequential() || file.size() <= kReadWholeFirstBytes; }

bool endsBeforeItsPixels(QIODevice& device) {
  if (device.isSequential()) return false;
  const qint64 start = device.pos();
  const bool missing = base::endsBeforeItsPixels(
      [&device](std::int64_t offset, char* into, std::int64_t size) -> std::int64_t {
        // A failed seek counts as no bytes read.
        return device.seek(offset) ? device.read(into, size) : 0;
      },
      device.size());
  // Puts back the position the check moved, so a decode can follow on the same device.
  device.seek(start);
  return missing;
}

bool endsBeforeItsPixels(const QByteArray& bytes) { return base::endsBeforeItsPixels(bytes.constData(), bytes.size()); }

QString pixelsMissingError() { return QStringLiteral("damaged picture: its file ends before its pixels"); }

}  // namespace pictures
