/*
 * Writes a detection result as JSON, nested from result to face to box. The keys keep the order in
 * which they are added, because ordered_json preserves it. Values go out as stored: facesCount is
 * not recomputed from the list, and the unanswered flag is not written.
 */
#include "app/core/models/face_detection_result.h"

#include <nlohmann/json.hpp>

namespace {

// A missing value becomes null, so its key is present in every face.
nlohmann::ordered_json optionalNumber(const std::optional<double>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json FaceBoundingBox::toJson() const {
  nlohmann::ordered_json j;
  j["left"] = left;
  j["top"] = top;
  j["width"] = width;
  j["height"] = height;
  return j;
}

nlohmann::ordered_json DetectedFace::toJson() const {
  nlohmann::ordered_json j;
  j["boundingBox"] = boundingBox.toJson();
  j["confidence"] = confidence;
  j["isLookingAtCamera"] = isLookingAtCamera;
  j["leftEyeOpenProbability"] = optionalNumber(leftEyeOpenProbability);
  j["rightEyeOpenProbability"] = optionalNumber(rightEyeOpenProbability);
  j["smilingProbability"] = optionalNumber(smilingProbability);
  return j;
}

// The count, confidence and face list come from the defaults; unanswered stays false even when
// failed is true.
FaceDetectionResult FaceDetectionResult::empty(QString imageId, int processingTimeMs, bool failed) {
  FaceDetectionResult r;
  r.imageId = std::move(imageId);
  r.processingTimeMs = processingTimeMs;
  r.failed = failed;
  return r;
}

nlohmann::ordered_json FaceDetectionResult::toJson() const {
  nlohmann::ordered_json j;
  j["imageId"] = imageId.toStdString();
  j["facesCount"] = facesCount;
  auto faces = nlohmann::ordered_json::array();
  for (const DetectedFace& f : detectedFaces) faces.push_back(f.toJson());
  j["detectedFaces"] = std::move(faces);
  j["confidence"] = confidence;
  j["processingTimeMs"] = processingTimeMs;
  j["failed"] = failed;
  return j;
}
