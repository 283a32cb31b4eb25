// The application's ends of the host's native channels.
#pragma once

#include "engine/method_channel.h"

// Owns three method channels built over one messenger that the caller supplies; the accessors
// return references into this object, so none of them may be used after it is destroyed.
class HostChannels {
 public:
  explicit HostChannels(engine::BinaryMessenger* messenger)
      : printing_(messenger, "printing_channel"),
        thumbnail_(messenger, "thumbnail_channel"),
        mediaInfo_(messenger, "media_info_channel") {}

  engine::MethodChannel& printing() { return printing_; }
  engine::MethodChannel& thumbnail() { return thumbnail_; }
  engine::MethodChannel& mediaInfo() { return mediaInfo_; }

 private:
  engine::MethodChannel printing_;
  engine::MethodChannel thumbnail_;
  engine::MethodChannel mediaInfo_;
};
