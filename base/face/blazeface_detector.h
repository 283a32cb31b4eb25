// The on-device face detector: BlazeFace (back-camera model, ONNX) run by
// OpenCV's DNN module. Finds faces with six landmarks in encoded pictures, a
// picture file or decoded pixels.
//
// One detector may be created once and shared: every method is thread-safe.
// The model is loaded by initialize(), which may fail (missing or damaged model)
// and may be called again later. Boxes and landmarks are in upright full-size
// pixels: EXIF orientation applied, whatever size the detector worked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/face/face.h"

namespace face {

// Where the program keeps the model, relative to the folder of its executable.
inline constexpr const char* kModelRelativePath = "data/assets/models/face_detection_back_256x256_barracuda.onnx";

// The model beside the running executable (via /proc/self/exe).
std::filesystem::path defaultModelPath();

enum class DetectError {
  kNone,
  kNotInitialized,   // initialize() has not succeeded
  kFileOpenFailed,   // the file is missing or cannot be read
  kUndecodable,      // not a picture this detector can decode
  kTooLarge,         // more pixels (or bytes) than a photo can sensibly have
  kInferenceFailed,  // the model failed on the picture
};

struct Detection {
  DetectError error = DetectError::kNone;
  std::string message;  // why, when error is set
  int width = 0;        // upright size of the picture in pixels
  int height = 0;
  int orientation = 1;  // the EXIF orientation that was applied
  std::vector<Face> faces;  // strongest first

  bool ok() const { return error == DetectError::kNone; }
};

enum class PixelFormat { kGray8, kRgb888, kBgr888, kRgba8888, kBgra8888 };

// Decoded pixels the caller owns, already upright. A QImage of Format_RGB888,
// Format_RGBA8888 or (on little-endian machines) Format_ARGB32 maps directly.
struct PixelView {
  const uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  size_t bytesPerLine = 0;
  PixelFormat format = PixelFormat::kRgb888;
};

struct DetectorStatistics {
  bool initialized = false;
  std::string modelPath;
  int initAttempts = 0;
  std::string lastInitError;  // empty after a successful initialisation
  uint64_t pictures = 0;      // detections that ran the model
  uint64_t failures = 0;      // detections that ended with an error
  uint64_t modelRuns = 0;     // model evaluations (a picture takes one per square)
  double totalMs = 0;         // time spent in successful detections
};

class BlazeFaceDetector {
 public:
  // A name for statistics and logs.
  static constexpr const char* kName = "BlazeFace back-camera 256x256 (OpenCV DNN)";
  // Faces scoring below this are not reported.
  static constexpr double kMinScore = 0.75;

  explicit BlazeFaceDetector(std::filesystem::path modelPath = defaultModelPath());
  ~BlazeFaceDetector();
  BlazeFaceDetector(const BlazeFaceDetector&) = delete;
  BlazeFaceDetector& operator=(const BlazeFaceDetector&) = delete;

  // Loads and checks the model. True when ready (at once when it already is).
  // Callers arriving while another call loads the model wait for that attempt
  // and share its outcome; after a failure the next call tries again.
  bool initialize(std::string* error = nullptr);
  bool isInitialized() const;

  // Faces in encoded picture bytes: JPEG, PNG, BMP or GIF. Other formats
  // (WebP, TIFF, HEIC) are kUndecodable: decode them and use detectPixels.
  Detection detect(std::span<const uint8_t> encoded) const;
  // Faces in a picture file.
  Detection detectFile(const std::filesystem::path& path) const;
  // Faces in decoded pixels, reported in those pixels (no orientation applied).
  Detection detectPixels(const PixelView& pixels) const;

  DetectorStatistics statistics() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace face
