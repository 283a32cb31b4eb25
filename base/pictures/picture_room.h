// The memory every picture decode of the program shares, the application's
// and the host's alike, and what a decode through Qt's readers takes of it.
//
// One room per process, however many of our libraries ask for it: decodes
// on both sides of the channels wait for each other instead of adding up.
//
//   const pictures::RoomHold hold(cost);  // waits while the room is too full
//   QImage image = reader.read();
#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

#include "base/picture_cost.h"
#include "base/shared_room.h"

namespace pictures {

// What all decodes running at once share, and the most one may take.
inline constexpr std::int64_t kRoomBytes = 2 * base::kPictureDecodeBudgetBytes;

base::SharedRoom& room();

// Holds a decode's `bytes` of the room while it lives. One within its share
// (kPictureDecodeBudgetBytes) runs beside others; a larger one holds the
// whole room, so it waits for the others to end and none starts beside it.
// Decodes get the room in the order they asked for it. A decode reads a
// photo's file before it asks: one that waits on a file holding the room
// would hold the decodes after it. Only a file too large to be held whole
// beside the room (pictures::readsWholeFirst) is read within it.
class RoomHold {
 public:
  explicit RoomHold(std::int64_t bytes);

 private:
  base::SharedRoom::Hold hold_;
};

// While it lives, the RoomHolds of the thread that made it tell `notice`
// when they start waiting for their turn and when they have it: work whose
// time is limited for its file's sake keeps that wait off the clock.
class RoomWaitWatch {
 public:
  explicit RoomWaitWatch(base::SharedRoom::WaitNotice notice);
  ~RoomWaitWatch();
  RoomWaitWatch(const RoomWaitWatch&) = delete;
  RoomWaitWatch& operator=(const RoomWaitWatch&) = delete;

  // The thread's innermost watch's notice; empty without one.
  static const base::SharedRoom::WaitNotice& current();

 private:
  base::SharedRoom::WaitNotice notice_;
  const RoomWaitWatch* outer_;
};

// What one pixel decoded by Qt's reader into `decoded` takes, for a file in
// `format` ("jpeg", "png", "webp", ...): at least 4 bytes, as every picture
// the program keeps is.
int decodedBytesPerPixel(QImage::Format decoded, const QByteArray& format);

// What Qt's smooth scaling of a picture in `format` takes besides it, per
// pixel: none for the formats it reads as they are, else a converted copy.
int scalingCopyBytesPerPixel(QImage::Format format);

}  // namespace pictures
