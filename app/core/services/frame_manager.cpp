#include "app/core/services/frame_manager.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorofuture.h>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/file_work_pool.h"
#include "app/core/services/picture_decoder.h"

namespace {

FrameManager::PictureProblem pictureProblem(const QString& path) {
  using Problem = FrameManager::PictureProblem;
  // A frame is drawn whole at print, by the compositor and the bakes, each
  // within one decode's budget: one past it would print without its frame,
  // although the screen, sharing a larger room, still shows it.
  if (const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(path)) {
    const qint64 pixels = qint64(info->storedSize.width()) * info->storedSize.height();
    if (pixels > PictureDecoder::kMaxPixels || PictureDecoder::decodeBytes(*info) > PictureDecoder::kDecodeBudgetBytes)
      return Problem::TooLarge;
  }
  return PictureDecoder::decode(path).isNull() ? Problem::Unreadable : Problem::None;
}

// What a look at a frame file found: whether it is a file at all, then what
// keeps its picture from being drawn.
struct FileLook {
  bool isFile = false;
  FrameManager::PictureProblem problem = FrameManager::PictureProblem::Unreadable;
};

FileLook lookAt(const QString& path) {
  // A pipe, a folder or a device is not opened: opening a pipe waits for a
  // writer that may never come.
  if (!QFileInfo(path).isFile()) return {};
  return {true, pictureProblem(path)};
}

}  // namespace

FrameManager::FrameManager(QObject* parent)
    : QObject(parent),
      decoder_(std::make_unique<FileWorkPool>(QStringLiteral("frame_file_check"), 1, FileWorkPool::kDefaultLimit)) {
  for (FrameType t : kFramedFrameTypes) {
    brightness_[t] = 0.0;
    saturation_[t] = 0.0;
    temperature_[t] = 0.0;
  }
}

FrameManager::~FrameManager() = default;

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
    // Asked on a worker: the file may be on a share that stopped answering.
    QFuture<std::optional<FileLook>> looking = decoder_->run(path, [path] { return lookAt(path); });
    const std::optional<FileLook> look = co_await looking;
    if (look && !look->isFile)
      co_return Failure{FileSystemError(QStringLiteral("Frame file does not exist: ") + path)};
    const PictureProblem problem = look ? look->problem : PictureProblem::Unreadable;
    if (problem != PictureProblem::None) co_return Failure{ImageError(problemText(problem, path))};
    frameFiles_[type] = path;
    frameFileRevisions_[type] += 1;
    emit frameFilesChanged();
    co_return Result<void>::success();
  } catch (const std::exception& e) {
    co_return Failure{GenericError(QStringLiteral("Failed to set frame file: ") + QString::fromUtf8(e.what()))};
  }
}

QCoro::Task<FrameManager::PictureProblem> FrameManager::checkFramePicture(QString path) {
  QFuture<std::optional<PictureProblem>> checking = decoder_->run(path, [path] { return lookAt(path).problem; });
  co_return (co_await checking).value_or(PictureProblem::Unreadable);
}

QString FrameManager::problemText(PictureProblem problem, const QString& path) {
  const QString name = loc::isolated(QFileInfo(path).fileName());
  if (problem == PictureProblem::TooLarge) return loc::tr("תמונת המסגרת גדולה מדי: {0}", name);
  return loc::tr("לא ניתן לקרוא את תמונת המסגרת: {0}", name);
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
