#include "base/pictures/picture_file.h"

#include "base/uncompressed_pixels.h"

namespace pictures {

bool endsBeforeItsPixels(QIODevice& device) {
  if (device.isSequential()) return false;
  const qint64 start = device.pos();
  const bool missing = base::endsBeforeItsPixels(
      [&device](std::int64_t offset, char* into, std::int64_t size) -> std::int64_t {
        return device.seek(offset) ? device.read(into, size) : 0;
      },
      device.size());
  device.seek(start);
  return missing;
}

bool endsBeforeItsPixels(const QByteArray& bytes) { return base::endsBeforeItsPixels(bytes.constData(), bytes.size()); }

QString pixelsMissingError() { return QStringLiteral("damaged picture: its file ends before its pixels"); }

}  // namespace pictures
