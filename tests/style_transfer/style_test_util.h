// Helpers for the style-transfer suites: the fixture models, test pictures, a
// model session that answers when the test lets it, a fake face detector.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "app/core/services/face_detection_service.h"
#include "app/features/effects/platform/onnx_session.h"
#include "app/features/effects/services/stylization_service_onnx.h"

namespace styletest {

// The bytes of tests/style_transfer/fixtures/<name>.
QByteArray fixture(const QString& name);

// PNG bytes of `image`.
QByteArray encodePng(const QImage& image);
// PNG bytes of a picture of `size` whose pixel (x, y) is colorAt(x, y).
QByteArray pngBytes(QSize size, const std::function<QColor(int, int)>& colorAt);
QByteArray flatPng(QSize size, QColor color);
QImage decode(const QByteArray& bytes);

// A models folder that holds the given files.
class ModelFolder {
 public:
  void put(const QString& name, const QByteArray& bytes);
  QString path() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
};

// Opened once by the test; a session waiting on it answers then.
class Gate : public QObject {
  Q_OBJECT
 public:
  bool isOpen() const { return open_; }
  void open() {
    open_ = true;
    emit opened();
  }
 signals:
  void opened();

 private:
  bool open_ = false;
};

// Answers every run with its first input unchanged (so a channel-last input
// comes back as a nested 0..1 picture), once `gate` is open when one is given.
class EchoSession : public OnnxSession {
 public:
  explicit EchoSession(Gate* gate = nullptr) : gate_(gate) {}
  QStringList inputNames() const override { return {QStringLiteral("image")}; }
  QStringList outputNames() const override { return {QStringLiteral("styled")}; }
  QCoro::Task<std::optional<OnnxOutputs>> run(OnnxRunOptions options, OnnxInputs inputs) override;
  int runs() const { return runs_; }

 private:
  Gate* gate_;
  int runs_ = 0;
};

// A stylization service whose model is `session`, behind a model file that exists.
std::unique_ptr<StylizationServiceOnnx> stylizerWith(std::shared_ptr<OnnxSession> session, ModelFolder& folder);

// A stylization service over the fixture model `fixtureName`, as the first model file.
std::unique_ptr<StylizationServiceOnnx> stylizerWithFixture(const QString& fixtureName, ModelFolder& folder);

class FakeFaceDetector : public FaceDetectionService {
 public:
  bool initialized = false;
  int initializeCalls = 0;
  QList<FaceBoundingBox> faces;
  Gate* hold = nullptr;  // when set, detection answers only once it is open
  QStringList seenIds;
  QList<QImage> seenPictures;  // the pictures handed over in memory

  QCoro::Task<void> initialize() override;
  QCoro::Task<Result<FaceDetectionResult>> detectFacesInImage(QString imageId, QString imagePath) override;
  QCoro::Task<Result<FaceDetectionResult>> detectFacesInPicture(QString imageId, QImage picture) override;
  QCoro::Task<Result<QList<FaceDetectionResult>>> detectFacesInImages(QStringList imageIds,
                                                                       QStringList imagePaths) override;
  QVariantMap getStatistics() const override;
};

}  // namespace styletest
