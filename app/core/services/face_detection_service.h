// The process-wide face detection service: counts the faces looking at the
// camera in picture files. This is its interface; the detector behind it
// registers an implementation under this type at start-up.
//
// Failure is not "0 faces": a picture that cannot be read, decoded or run
// through the detector is reported as failed, and callers that set copies from
// face counts leave that photo's copies as they were.
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "app/core/models/face_detection_result.h"
#include "app/core/models/result.h"

class FaceDetectionService : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~FaceDetectionService() override = default;

  // Starts the detector once. Throws std::runtime_error with the message
  // "Failed to initialize face detector: <why>" when it cannot be started; the
  // service then stays uninitialised.
  virtual QCoro::Task<void> initialize() = 0;

  // The faces of the picture at `imagePath`, reported for `imageId`. Starts the
  // detector first when needed (its failure is thrown as by initialize()).
  // Failure (GenericError) when the picture could not be read, decoded or run
  // through the detector; a FileSystemError naming the file, for the operator,
  // when the file gave no answer within the file limit. Success with 0 faces
  // only for a picture without faces.
  virtual QCoro::Task<Result<FaceDetectionResult>> detectFacesInImage(QString imageId, QString imagePath) = 0;

  // The same for a picture already decoded (upright), with boxes in its pixels:
  // a caller that holds the pixels needs no file. A detector that cannot take
  // pictures in memory answers Failure.
  virtual QCoro::Task<Result<FaceDetectionResult>> detectFacesInPicture(QString imageId, QImage picture);

  // One picture after another, in order. Success with exactly one result per
  // picture, in the same order; a picture that failed as above gets a result
  // with 0 faces and `failed` set (and `unanswered`, when its file gave no
  // answer within the file limit). Failure (GenericError "Batch face detection
  // failed: <why>") only when the call fails outside that per-picture handling.
  // `imageIds` and `imagePaths` have the same length.
  virtual QCoro::Task<Result<QList<FaceDetectionResult>>> detectFacesInImages(QStringList imageIds,
                                                                               QStringList imagePaths) = 0;

  // "isInitialized", "detectorType", "version", "platform" and the detector's
  // own figures once initialised. Never fails.
  virtual QVariantMap getStatistics() const = 0;
};
