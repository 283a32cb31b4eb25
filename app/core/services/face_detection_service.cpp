/*
 * Supplies the fallback for detectors that cannot take in-memory pictures: Failure, never "0
 * faces".
 */
#include "app/core/services/face_detection_service.h"

QCoro::Task<Result<FaceDetectionResult>> FaceDetectionService::detectFacesInPicture(QString, QImage) {
  co_return Failure{GenericError(QStringLiteral("Face detection failed: this detector reads files only"))};
}
