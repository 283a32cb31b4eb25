#include "base/pictures/picture_room.h"

#include <algorithm>
#include <utility>

namespace pictures {

// Defined in this shared library so that the host and the application, which
// each link their own copy of everything static, find the same room.
base::SharedRoom& room() {
  static base::SharedRoom shared{std::size_t(kRoomBytes)};
  return shared;
}

namespace {

thread_local const RoomWaitWatch* watching = nullptr;

}  // namespace

RoomHold::RoomHold(std::int64_t bytes)
    : hold_(room(), std::size_t(bytes > base::kPictureDecodeBudgetBytes ? kRoomBytes : std::max<std::int64_t>(bytes, 0)),
            RoomWaitWatch::current()) {}

RoomWaitWatch::RoomWaitWatch(base::SharedRoom::WaitNotice notice) : notice_(std::move(notice)), outer_(watching) {
  watching = this;
}

RoomWaitWatch::~RoomWaitWatch() { watching = outer_; }

const base::SharedRoom::WaitNotice& RoomWaitWatch::current() {
  static const base::SharedRoom::WaitNotice none;
  return watching ? watching->notice_ : none;
}

int decodedBytesPerPixel(QImage::Format decoded, const QByteArray& format) {
  // WebP is decoded into libwebp's own picture first, then copied.
  if (format == "webp") return 8;
  return std::max(4, QImage::toPixelFormat(decoded).bitsPerPixel() / 8);
}

int scalingCopyBytesPerPixel(QImage::Format format) {
  switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64_Premultiplied:
      return 0;
    case QImage::Format_RGBA64:
    case QImage::Format_Grayscale16:
      return 8;
    default:
      return 4;
  }
}

}  // namespace pictures
