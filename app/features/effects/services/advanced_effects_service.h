// Style presets on photos: the style-transfer picture of a photo, refined with
// the photo's edges and luminance (more detail inside faces), encoded as PNG
// and kept in memory per photo, preset, quality and photo bytes. A photo is
// decoded once per request; the model, the refinement and the face detector
// all take that picture.
#pragma once

#include <QByteArray>
#include <QCache>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/face_detection_result.h"
#include "app/features/effects/models/style_preset.h"

class FaceDetectionService;
class StylizationServiceOnnx;

class AdvancedEffectsService : public QObject {
  Q_OBJECT
 public:
  struct Options {
    // How long a request waits for the model; a later result is dropped.
    std::chrono::milliseconds styleTimeLimit{15000};
    // How long it waits for the face boxes; without them it goes on unmasked.
    std::chrono::milliseconds faceTimeLimit{800};
    // The cache keeps the most recently used results within this many bytes.
    qint64 cacheBytes = qint64(512) << 20;
    // Decodes the photo's bytes (upright); empty: the application's picture decoder.
    std::function<QImage(const QByteArray&)> decode;
  };

  // Width limits of the model input.
  static constexpr int kPrintWidth = 1536;
  static constexpr int kScreenWidth = 1024;

  explicit AdvancedEffectsService(QObject* parent = nullptr);
  explicit AdvancedEffectsService(Options options, QObject* parent = nullptr);
  ~AdvancedEffectsService() override;

  // For `none` the very bytes given (nothing cached); otherwise the PNG bytes
  // of the stylised photo at print (`highQuality`) or screen quality, or none
  // when anything failed (no model, undecodable bytes, a failed or late run).
  // Only successes are cached; a failure is tried again on the next request.
  QCoro::Task<std::optional<QByteArray>> getOrProcess(bool highQuality, QByteArray bytes, QString imageId,
                                                      StylePreset preset);

  // imageId "::" preset "::w" width "::" digest of the bytes, for example
  // p1::anime::w1536::3f78…: a photo whose file changed gets a new entry.
  static QString cacheKey(const QString& imageId, StylePreset preset, int width, const QByteArray& bytes);
  QStringList cachedKeys() const;
  // Style runs started and not yet ended, late ones included.
  int pendingStyleRuns() const { return *pendingStyleRuns_; }

 private:
  // `stylizer` has already answered that its model is available.
  QCoro::Task<std::optional<QByteArray>> processInternal(bool highQuality, QByteArray bytes, QString imageId,
                                                         int width, QPointer<StylizationServiceOnnx> stylizer);
  // Face boxes in pixels of the decoded photo; none when the detector is not
  // ready (it is then started), fails or is late.
  QCoro::Task<QList<FaceBoundingBox>> findFaces(QString imageId, QImage source);
  void startDetector(FaceDetectionService* detector);
  static QCoro::Task<void> initializeDetector(QPointer<FaceDetectionService> detector,
                                              QPointer<AdvancedEffectsService> self);

  Options options_;
  QThreadPool pool_;  // hashing, decoding, refinement, encoding
  QCache<QString, QByteArray> cache_;  // cost in KiB
  std::shared_ptr<int> pendingStyleRuns_ = std::make_shared<int>(0);
  bool detectorStarting_ = false;
};
