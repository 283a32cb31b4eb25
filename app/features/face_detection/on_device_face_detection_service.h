// The face detection service on the on-device detector: counts the faces that
// look at the camera and are large enough, on a worker pool of its own.
//
// A picture is analysed upright (EXIF orientation applied) with its longer side
// reduced to at most 1280 pixels; faces come back in the upright pixels of the
// whole picture. The detector is created and its model loaded on first use;
// callers arriving meanwhile share that start, and a failed start is tried
// again by the next call.
#pragma once

#include <QSize>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/services/face_detection_service.h"
#include "app/core/services/file_work_pool.h"
#include "app/features/face_detection/face_detector_backend.h"
#include "base/face/face.h"

class OnDeviceFaceDetectionService : public FaceDetectionService {
  Q_OBJECT
 public:
  using DetectorFactory = std::function<std::unique_ptr<FaceDetectorBackend>()>;

  // Longest side, in pixels, a picture is analysed at.
  static constexpr int kMaxDetectionSide = 1280;
  // Largest nose offset from the middle of the eyes, relative to the distance
  // between the eyes, of a face looking at the camera.
  static constexpr double kYawRatio = 0.4;
  // Smallest face area, in percent of the analysed picture, of a face that counts.
  static constexpr double kMinFaceSizePercent = 0.3;
  // The detector gives no usable score per face: every face reports this.
  static constexpr double kFaceConfidence = 0.95;

  // `factory` makes the detector at the first initialisation; by default
  // BlazeFace with the model beside the executable. Nothing starts before.
  // A photo file that gives no answer within `fileLimit` fails, unanswered.
  explicit OnDeviceFaceDetectionService(DetectorFactory factory = {},
                                        std::chrono::milliseconds fileLimit = FileWorkPool::kDefaultLimit,
                                        QObject* parent = nullptr);
  ~OnDeviceFaceDetectionService() override;

  QCoro::Task<void> initialize() override;
  QCoro::Task<Result<FaceDetectionResult>> detectFacesInImage(QString imageId, QString imagePath) override;
  QCoro::Task<Result<FaceDetectionResult>> detectFacesInPicture(QString imageId, QImage picture) override;
  QCoro::Task<Result<QList<FaceDetectionResult>>> detectFacesInImages(QStringList imageIds,
                                                                       QStringList imagePaths) override;
  QVariantMap getStatistics() const override;

  // The size a picture of `upright` pixels is analysed at, and the scale from
  // the picture to it (1 when it is not reduced). Never an empty size.
  struct Preparation {
    QSize size;
    double scale = 1.0;
    bool operator==(const Preparation&) const = default;
  };
  static Preparation prepareForDetection(QSize upright);

  // A face looks at the camera when the nose tip lies near the middle of the
  // eyes. False when a point is missing, the eyes are less than 1 pixel apart
  // or the ratio is not a number.
  static bool isFrontalFace(std::optional<face::Point> leftEye, std::optional<face::Point> rightEye,
                            std::optional<face::Point> noseTip);

 private:
  struct State;
  struct PictureOutcome;

  static QCoro::Task<void> initializeShared(std::shared_ptr<State> state);
  // Runs `analyse` with the detector on the service's workers once it has started.
  static QCoro::Task<Result<FaceDetectionResult>> detectOne(
      std::shared_ptr<State> state, std::function<PictureOutcome(std::shared_ptr<FaceDetectorBackend>)> analyse);
  static QCoro::Task<Result<FaceDetectionResult>> detectFile(std::shared_ptr<State> state, QString imageId,
                                                             QString imagePath);
  // Analyses the photo file on the file workers, once the detector has
  // started; a file that gives no answer within the limit fails, unanswered.
  static QCoro::Task<PictureOutcome> readAndAnalyse(std::shared_ptr<State> state, QString imageId, QString imagePath);
  static QCoro::Task<Result<QList<FaceDetectionResult>>> detectMany(std::shared_ptr<State> state,
                                                                    QStringList imageIds, QStringList imagePaths);
  // Runs on a worker: reads, prepares and analyses one picture.
  static PictureOutcome analysePicture(std::shared_ptr<FaceDetectorBackend> detector, QString imageId,
                                       QString imagePath);
  // Analyses a picture already reduced for detection by `scale` from the upright photo.
  static PictureOutcome analyseReduced(const FaceDetectorBackend& detector, const QString& imageId,
                                       const QImage& picture, double scale, const QString& label);
  // Runs on a worker: reduces a decoded upright picture and analyses it.
  static PictureOutcome analyseDecoded(std::shared_ptr<FaceDetectorBackend> detector, QString imageId,
                                       QImage picture);

  // Shared with running calls, so that they finish safely should the service go first.
  std::shared_ptr<State> state_;
};
