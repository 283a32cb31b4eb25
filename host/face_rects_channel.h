// `face_rects_channel`: rectangles of the faces in picture files, found by the
// on-device detector on worker threads while the UI thread goes on.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QThreadPool>

#include "engine/channel_value.h"
#include "engine/method_channel.h"

namespace face {
class BlazeFaceDetector;
}

namespace host {

inline constexpr const char* kFaceRectsChannelName = "face_rects_channel";
inline constexpr const char* kDetectFacesMethod = "detectFacesWindows";

// The reply for the paths of one call, in their order: for each path a map with
// `imagePath`, `faces` (maps of `left`, `top`, `width`, `height`, reals in the
// picture's upright pixels) and `debugInfo`. Runs the detector; call it off the
// UI thread. `stop` is checked between paths: when it turns true the reply is empty.
engine::ValueList detectFaceRects(face::BlazeFaceDetector& detector, const std::vector<std::string>& paths,
                                  const std::atomic<bool>* stop = nullptr);

// The detection summary of a picture of width x height: the size a picture
// longer than 4096 pixels would be scaled to for detection, and the face count.
std::string faceSummaryLine(int width, int height, size_t faces);

class FaceRectsChannel {
 public:
  FaceRectsChannel(engine::BinaryMessenger* messenger, std::filesystem::path modelPath);
  // Stops serving; calls still running end after their current picture and are
  // answered with an empty list.
  ~FaceRectsChannel();
  FaceRectsChannel(const FaceRectsChannel&) = delete;
  FaceRectsChannel& operator=(const FaceRectsChannel&) = delete;

 private:
  void handle(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result);

  engine::MethodChannel channel_;
  // Shared with the workers; the detector loads its model on the first call.
  std::shared_ptr<face::BlazeFaceDetector> detector_;
  std::shared_ptr<std::atomic<bool>> stopping_;
  QThreadPool workers_;
};

}  // namespace host
