// The on-device face detector as the face detection service drives it; tests
// put a scripted detector in its place.
#pragma once

#include <QImage>
#include <filesystem>
#include <memory>
#include <string>

#include "base/face/blazeface_detector.h"

class FaceDetectorBackend {
 public:
  virtual ~FaceDetectorBackend() = default;

  // Names the detector in statistics.
  virtual std::string name() const = 0;

  // Loads the model; true when ready. Called on a worker thread, possibly again
  // after a failure (with the reason in *error).
  virtual bool initialize(std::string* error) = 0;

  // Faces in upright pixels, reported in those pixels. Called on worker
  // threads, possibly several at a time.
  virtual face::Detection detect(const QImage& picture) const = 0;
};

// BlazeFace on OpenCV DNN with the model at `modelPath`.
std::unique_ptr<FaceDetectorBackend> makeBlazeFaceBackend(std::filesystem::path modelPath = face::defaultModelPath());
