/*
 * Turns photo bytes and a style preset into a stylised PNG, through coroutines that hand the heavy
 * work to a private thread pool. A request asks for the model, hashes the bytes into a cache key
 * and, on a miss, decodes, stylises, looks for faces, refines and encodes. A failure in a required
 * step ends it with nullopt; missing face boxes do not. The pool jobs get their data as arguments
 * and touch no members, so the cache and the start-up flag are used by the coroutines alone.
 */
#include "app/features/effects/services/advanced_effects_service.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "app/core/services/face_detection_service.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/rendering/style_refinement.h"
#include "app/features/effects/services/await_within.h"
#include "app/features/effects/services/stylization_service_onnx.h"

namespace {

// Counts the run as pending until it ends, whether or not anyone still waits.
QCoro::Task<std::optional<QImage>> trackedStylize(StylizationServiceOnnx* stylizer, QImage source, int width,
                                                  std::shared_ptr<int> pending) {
  // The count is held through a shared pointer because a run that passed its time limit can
  // outlast the service that started it.
  ++*pending;
  std::optional<QImage> styled;
  // Turning a throw into nullopt keeps the decrement below on every path; without it a failed run
  // would count as pending for good.
  try {
    auto run = stylizer->stylizePicture(std::move(source), width);
    styled = co_await run;
  } catch (...) {
    styled.reset();
  }
  --*pending;
  co_return styled;
}

// Runs on the pool. An empty array stands for every failure, which is unambiguous because an
// encoded PNG has at least its signature; processInternal turns it into nullopt.
QByteArray refineAndEncode(bool highQuality, const QImage& styled, const QImage& source,
                           const QList<FaceBoundingBox>& faces) {
  try {
    const QImage refined = StyleRefinement::refine(highQuality, styled, source, faces);
    if (refined.isNull()) return {};
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !refined.save(&buffer, "PNG")) return {};
    return png;
  } catch (const std::exception&) {
    return {};
  }
}

// Runs on the pool. An exception becomes a null image, the same answer processInternal already
// checks for.
QImage decodeSource(const std::function<QImage(const QByteArray&)>& decode, const QByteArray& bytes) {
  try {
    return decode ? decode(bytes) : PictureDecoder::decode(bytes, {.scaledSize = {}, .onWhite = true});
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

AdvancedEffectsService::AdvancedEffectsService(QObject* parent) : AdvancedEffectsService(Options(), parent) {}

AdvancedEffectsService::AdvancedEffectsService(Options options, QObject* parent)
    : QObject(parent), options_(options) {
  pool_.setMaxThreadCount(2);
  pool_.setObjectName(QStringLiteral("AdvancedEffectsService"));
  // Costs are in KiB: the default 512 MiB gives a limit of 524288. The floor of 1 covers limits
  // below 1024 bytes, which would divide down to 0.
  cache_.setMaxCost(static_cast<qsizetype>(std::max<qint64>(1, options_.cacheBytes / 1024)));
}

// Blocks until the pool's queued and running jobs have ended. Style runs are not started on this
// pool, so they are not waited for here.
AdvancedEffectsService::~AdvancedEffectsService() { pool_.waitForDone(); }

QString AdvancedEffectsService::cacheKey(const QString& imageId, StylePreset preset, int width,
                                         const QByteArray& bytes) {
  const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
  return imageId + QStringLiteral("::") + stylePresetName(preset) + QStringLiteral("::w") + QString::number(width) +
         QStringLiteral("::") + QString::fromLatin1(digest);
}

QStringList AdvancedEffectsService::cachedKeys() const { return cache_.keys(); }

QCoro::Task<std::optional<QByteArray>> AdvancedEffectsService::getOrProcess(bool highQuality, QByteArray bytes,
                                                                            QString imageId, StylePreset preset) {
  if (preset == StylePreset::none) co_return bytes;

  // Without a model nothing can be cached either: answer before hashing.
  StylizationServiceOnnx* stylizer = ServiceLocator::tryGet<StylizationServiceOnnx>();
  if (!stylizer) co_return std::nullopt;
  auto availability = stylizer->ensureAvailable();
  const bool available = co_await availability;
  if (!available) co_return std::nullopt;

  const int width = highQuality ? kPrintWidth : kScreenWidth;
  // The key needs a digest of the whole photo, so it is computed on the pool. The width is part of
  // it, which keeps print and screen results apart.
  auto keying = QtConcurrent::run(&pool_, &AdvancedEffectsService::cacheKey, imageId, preset, width, bytes);
  const QString key = co_await keying;
  // The lookup also marks the entry as recently used. The array is copied out at once because the
  // cache owns it and a later insert may delete it.
  if (const QByteArray* cached = cache_.object(key)) co_return *cached;

  auto processing = processInternal(highQuality, std::move(bytes), imageId, width, stylizer);
  std::optional<QByteArray> result = co_await processing;
  if (result) {
    // 3,000,000 bytes cost 2929; a result under 1024 bytes costs 1 instead of 0, so it still
    // counts towards the limit.
    const auto cost = static_cast<qsizetype>(std::max<qint64>(1, result->size() / 1024));
    // The cache takes ownership and deletes at once an entry that costs more than the whole limit,
    // so the caller is answered from `result`, not from the cache.
    cache_.insert(key, new QByteArray(*result), cost);
  }
  co_return result;
}

QCoro::Task<std::optional<QByteArray>> AdvancedEffectsService::processInternal(
    bool highQuality, QByteArray bytes, QString imageId, int width, QPointer<StylizationServiceOnnx> stylizer) {
  auto decoding = QtConcurrent::run(&pool_, &decodeSource, options_.decode, std::move(bytes));
  const QImage source = co_await decoding;
  // The stylizer is tested again because its QPointer turns null if the object was destroyed while
  // the decoding was awaited.
  if (source.isNull() || !stylizer) co_return std::nullopt;

  auto styling = trackedStylize(stylizer, source, width, pendingStyleRuns_);
  auto limited = awaitWithin(std::move(styling), options_.styleTimeLimit);
  const std::optional<std::optional<QImage>> styled = co_await limited;
  // Three layers of failure: the outer optional is empty when the time limit passed, the inner one
  // when the run threw or gave nothing, and the picture itself may be null.
  if (!styled || !*styled || (*styled)->isNull()) co_return std::nullopt;
  const QImage styledPicture = **styled;

  auto finding = findFaces(imageId, source);
  const QList<FaceBoundingBox> faces = co_await finding;

  auto refining = QtConcurrent::run(&pool_, &refineAndEncode, highQuality, styledPicture, source, faces);
  const QByteArray png = co_await refining;
  if (png.isEmpty()) co_return std::nullopt;
  co_return png;
}

QCoro::Task<QList<FaceBoundingBox>> AdvancedEffectsService::findFaces(QString imageId, QImage source) {
  QList<FaceBoundingBox> boxes;
  FaceDetectionService* detector = ServiceLocator::tryGet<FaceDetectionService>();
  if (!detector) co_return boxes;
  QVariantMap statistics;
  try {
    statistics = detector->getStatistics();
  } catch (...) {
    statistics.clear();
  }
  const QVariant ready = statistics.value(QStringLiteral("isInitialized"));
  // A missing entry gives an invalid QVariant, so the type test counts it as not ready, as it does
  // a value that is not a bool.
  if (ready.typeId() != QMetaType::Bool || !ready.toBool()) {
    // The next request may find it ready; this one goes on without faces.
    startDetector(detector);
    co_return boxes;
  }

  std::optional<Result<FaceDetectionResult>> result;
  try {
    auto detecting = detector->detectFacesInPicture(imageId, std::move(source));
    auto limited = awaitWithin(std::move(detecting), options_.faceTimeLimit);
    result = co_await limited;
  } catch (...) {
    result.reset();
  }

  // An empty optional means the detector was late or threw; like a reported failure, it leaves the
  // list empty and the request goes on.
  if (!result || !result->isSuccess()) co_return boxes;
  for (const DetectedFace& face : result->value().detectedFaces) boxes.append(face.boundingBox);
  co_return boxes;
}

void AdvancedEffectsService::startDetector(FaceDetectionService* detector) {
  if (detectorStarting_) return;
  // Set before the call: the coroutine starts running at once and may finish without suspending,
  // and setting the flag afterwards would then leave it true and block later starts.
  detectorStarting_ = true;
  // Not awaited: it runs on while this request goes on.
  initializeDetector(QPointer<FaceDetectionService>(detector), QPointer<AdvancedEffectsService>(this));
}

// Static, with guarded pointers, because the start-up is not awaited and either object may be
// destroyed before it ends.
QCoro::Task<void> AdvancedEffectsService::initializeDetector(QPointer<FaceDetectionService> detector,
                                                             QPointer<AdvancedEffectsService> self) {
  try {
    if (detector) {
      auto init = detector->initialize();
      co_await init;
    }
  } catch (...) {
    // Tried again by a later request.
  }
  // Reached after a failure too, so that a later request can start the detector again.
  if (self) self->detectorStarting_ = false;
}
