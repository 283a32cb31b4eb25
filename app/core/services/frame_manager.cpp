#include "app/core/services/frame_manager.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorofuture.h>

#include "app/core/services/picture_decoder.h"

FrameManager::FrameManager(QObject* parent) : QObject(parent) {
  for (FrameType t : kFramedFrameTypes) {
    brightness_[t] = 0.0;
    saturation_[t] = 0.0;
    temperature_[t] = 0.0;
  }
  decoder_.setObjectName(QStringLiteral("frame_file_check"));
  decoder_.setMaxThreadCount(1);
}

FrameManager::~FrameManager() { decoder_.waitForDone(); }

bool FrameManager::hasFrameFileForType(FrameType type) const { return frameFiles_.count(type) > 0; }

std::optional<QString> FrameManager::getFrameFileForType(FrameType type) const {
  auto it = frameFiles_.find(type);
  if (it == frameFiles_.end()) return std::nullopt;
  return it->second;
}

QList<FrameType> FrameManager::getFrameTypesWithFiles() const {
  QList<FrameType> types;
  for (FrameType t : kFramedFrameTypes)
    if (hasFrameFileForType(t)) types.append(t);
  return types;
}

QCoro::Task<Result<void>> FrameManager::setFrameFileForType(FrameType type, QString path) {
  try {
    if (type == FrameType::None) co_return Failure{GenericError(QStringLiteral("Failed to set frame file: no frame kind"))};
    if (!QFileInfo(path).isFile())
      co_return Failure{FileSystemError(QStringLiteral("Frame file does not exist: ") + path)};
    // Awaited by name: g++ 12 destroys a lambda made inside a co_await expression twice.
    QFuture<QString> check = QtConcurrent::run(&decoder_, [path]() -> QString {
      QString error;
      const QImage image = PictureDecoder::decode(path, {}, &error);
      if (!image.isNull()) return {};
      return error.isEmpty() ? QStringLiteral("undecodable") : error;
    });
    const QString why = co_await check;
    if (!why.isEmpty()) {
      // A file that cannot even be read is a failure of the operation, not of the picture.
      if (!QFileInfo(path).isReadable())
        co_return Failure{GenericError(QStringLiteral("Failed to set frame file: ") + why)};
      co_return Failure{ImageError(QStringLiteral("Could not decode frame image: ") + path)};
    }
    frameFiles_[type] = path;
    frameFileRevisions_[type] += 1;
    emit frameFilesChanged();
    co_return Result<void>::success();
  } catch (const std::exception& e) {
    co_return Failure{GenericError(QStringLiteral("Failed to set frame file: ") + QString::fromUtf8(e.what()))};
  }
}

void FrameManager::removeFrameFileForType(FrameType type) {
  if (frameFiles_.erase(type) > 0) emit frameFilesChanged();
}

int FrameManager::frameFileRevision(FrameType type) const {
  auto it = frameFileRevisions_.find(type);
  return it == frameFileRevisions_.end() ? 0 : it->second;
}

std::optional<Frame> FrameManager::getMatchingFrame(ImageOrientation orientation) const {
  const QList<Frame>& frames = orientation == ImageOrientation::Portrait ? portraitFrames_ : landscapeFrames_;
  if (frames.isEmpty()) return std::nullopt;
  return frames.first();
}

void FrameManager::setAll(Adjustment& adjustment, double value) {
  const double v = std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0);
  for (FrameType t : kFramedFrameTypes) adjustment[t] = v;
}

double FrameManager::valueOf(const Adjustment& adjustment, FrameType type) {
  auto it = adjustment.find(type);
  return it == adjustment.end() ? 0.0 : it->second;
}

void FrameManager::bumpVersion() {
  ++frameEffectsVersion_;
  emit frameEffectsVersionChanged(frameEffectsVersion_);
}

void FrameManager::setAllFramesBrightness(double value) {
  setAll(brightness_, value);
  bumpVersion();
}

void FrameManager::setAllFramesSaturation(double value) {
  setAll(saturation_, value);
  bumpVersion();
}

void FrameManager::setAllFramesTemperature(double value) {
  setAll(temperature_, value);
  bumpVersion();
}

double FrameManager::getFrameBrightness(FrameType type) const { return valueOf(brightness_, type); }
double FrameManager::getFrameSaturation(FrameType type) const { return valueOf(saturation_, type); }
double FrameManager::getFrameTemperature(FrameType type) const { return valueOf(temperature_, type); }

void FrameManager::resetAllFrameEffects() {
  for (FrameType t : kFramedFrameTypes) {
    brightness_[t] = 0.0;
    saturation_[t] = 0.0;
    temperature_[t] = 0.0;
  }
  bumpVersion();
}
