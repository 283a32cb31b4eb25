// The outcome of face detection on one picture: its faces and how many count.
#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

// A face's box in pixels of the picture as decoded from its file.
struct FaceBoundingBox {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;

  // {"left", "top", "width", "height"}
  nlohmann::ordered_json toJson() const;
  bool operator==(const FaceBoundingBox&) const = default;
};

struct DetectedFace {
  FaceBoundingBox boundingBox;
  double confidence = 0.95;
  bool isLookingAtCamera = false;  // frontal and big enough to count
  // Not set by this detector.
  std::optional<double> leftEyeOpenProbability;
  std::optional<double> rightEyeOpenProbability;
  std::optional<double> smilingProbability;

  // {"boundingBox", "confidence", "isLookingAtCamera",
  //  "leftEyeOpenProbability", "rightEyeOpenProbability", "smilingProbability"}
  nlohmann::ordered_json toJson() const;
  bool operator==(const DetectedFace&) const = default;
};

struct FaceDetectionResult {
  QString imageId;
  int facesCount = 0;  // faces looking at the camera
  QList<DetectedFace> detectedFaces;  // every face found, in the detector's order
  double confidence = 0.0;  // 0.95 when any face was found
  int processingTimeMs = 0;
  // The picture could not be read, decoded or run through the detector: its
  // face count is unknown, not 0. Callers leave such a photo's copies alone.
  bool failed = false;
  // Failed because the picture's file gave no answer within the file limit
  // (a photo on a share that stopped answering).
  bool unanswered = false;

  // The empty result of a picture: no faces, confidence 0.
  static FaceDetectionResult empty(QString imageId, int processingTimeMs = 0, bool failed = false);

  // {"imageId", "facesCount", "detectedFaces", "confidence", "processingTimeMs", "failed"}
  nlohmann::ordered_json toJson() const;
  bool operator==(const FaceDetectionResult&) const = default;
};
