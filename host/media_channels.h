// `thumbnail_channel` (getThumbnail) and `media_info_channel` (getQuickMeta):
// a picture's small upright preview as PNG, and its size and capture time read
// from the file's header and EXIF without decoding it. Both are answered from
// worker threads of their own, so the window never waits for a file.
#pragma once

#include <QThreadPool>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/channel_value.h"
#include "engine/method_channel.h"

namespace host {

inline constexpr const char* kThumbnailChannelName = "thumbnail_channel";
inline constexpr const char* kMediaInfoChannelName = "media_info_channel";

// The reply of getThumbnail for its argument: PNG bytes (8-bit RGBA) of the
// upright picture fitted into width x scale by height x scale pixels (each
// rounded half away from zero, at least 1; never enlarged), or null for an
// argument that is not a map, an empty path, a width or height that is not a
// positive 32-bit integer, or a file that does not decode. Blocks on the file.
engine::Value thumbnailReply(const engine::Value& arguments);

// The reply of getQuickMeta: {width, height} (32-bit, swapped for EXIF
// orientations 5-8 of JPEG and TIFF files) and capturedAtMillis (64-bit, when
// after 1970), or null when the argument has no path or the file is not a
// readable picture. Blocks on the file.
engine::Value quickMetaReply(const engine::Value& arguments);

// An EXIF date text "YYYY:MM:DD HH:MM:SS" (at least 19 bytes; the six fields
// read at their fixed positions) as milliseconds since 1970, the time taken as
// local time. nullopt for a shorter or malformed text, an invalid date, or a
// time at or before 1970-01-01 00:00:00.
std::optional<int64_t> exifDateTimeMillis(std::string_view text);

class MediaChannels {
 public:
  // Installs the handlers on the two channels, which must outlive this object.
  MediaChannels(engine::MethodChannel& thumbnailChannel, engine::MethodChannel& mediaInfoChannel);
  // Stops serving and waits for the calls still running (each answers).
  ~MediaChannels();
  MediaChannels(const MediaChannels&) = delete;
  MediaChannels& operator=(const MediaChannels&) = delete;

 private:
  using Reply = engine::Value (*)(const engine::Value&);
  // Answers `method` on `channel` with `reply`, run on a worker; other methods are not implemented.
  void serve(engine::MethodChannel& channel, const char* method, Reply reply);
  void answerOnWorker(std::unique_ptr<engine::MethodResult> result, engine::Value arguments, Reply reply);

  engine::MethodChannel& thumbnailChannel_;
  engine::MethodChannel& mediaInfoChannel_;
  QThreadPool workers_;
};

}  // namespace host
