#include "app/features/printing/services/export_service.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <qcoro/qcorofuture.h>
#include <unistd.h>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/file_bytes.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/domain/print_cell_list.h"
#include "app/features/printing/services/print_cell_renderer.h"
#include "base/whole_file.h"

namespace {

// What one photo's copies are composed from, read from the services once.
struct PhotoPlan {
  ImageItem photo;
  ImageEffectsModel effects;
  StylePreset preset = StylePreset::none;
  std::optional<QString> frameFile;
  std::optional<ColorMatrix> frameColorMatrix;
};

Result<ExportOutcome> exportFailure(const QString& why) {
  return Failure{PrintError(loc::tr("שגיאה בייצוא תמונות: {0}", why), QStringLiteral("EXPORT_ERROR"))};
}

struct Folder {
  bool made = false;
  ExportService::NameLimit nameLimit;
};

Folder makeFolder(const QString& folder) {
  if (folder.isEmpty() || !QDir().mkpath(folder)) return {};
  return {true, ExportService::nameLimitFor(::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX))};
}

// The system's own answer is kept, so the operator reads why in their own language.
struct Writing {
  bool written = false;
  base::FileWriteError error;
};

bool isKeptCharacter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
         u == u'-' || u == u'.' || u == u' ' || (u >= 0x0590 && u <= 0x05FF);
}

}  // namespace

ExportService::ExportService(std::chrono::milliseconds fileLimit, QObject* parent)
    : QObject(parent),
      files_(std::make_unique<FileWorkPool>(FileWorkLane::Export, fileLimit)),
      styleStep_(&PrintCellRenderer::registeredStyle) {}

ExportService::~ExportService() = default;

bool ExportService::writePicture(const QString& path, const QByteArray& bytes, base::FileWriteError* error) {
  return base::replaceFile(QFile::encodeName(path).toStdString(),
                           std::string_view(bytes.constData(), size_t(bytes.size())), error);
}

bool ExportService::folderRefuses(const base::FileWriteError& error) {
  switch (error.code) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOSPC:
    case EDQUOT:
      return true;
    default:
      return false;
  }
}

QSize ExportService::pictureSize(const MagnetSizeModel& magnet, int dpi) {
  const double k = dpi / 2.54;
  return QSize(int(std::lround(magnet.widthCm * k)), int(std::lround(magnet.heightCm * k)));
}

QString ExportService::safeBaseName(const ImageItem& photo) {
  QString name = photo.displayName();
  // Base name without folder (either separator) and without its last extension;
  // a leading dot does not start an extension.
  while (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'))) name.chop(1);
  const qsizetype separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  name = name.mid(separator + 1);
  if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0) name.truncate(dot);
  // One UTF-16 unit at a time: a character outside the basic plane becomes "__".
  for (QChar& c : name)
    if (!isKeptCharacter(c)) c = QLatin1Char('_');
  return name.isEmpty() ? QStringLiteral("image") : name;
}

ExportService::NameLimit ExportService::nameLimitFor(long reportedNameMax) {
  // FAT and exFAT report six bytes for each of their 255 characters.
  const long bytes = reportedNameMax > 0 ? std::min<long>(reportedNameMax, 1 << 16) : kDefaultNameMax;
  return {int(bytes), kMaxNameCharacters};
}

QString ExportService::fileName(const ImageItem& photo, QSize size, int dpi, int index, NameLimit limit) {
  const QString tail = QLatin1Char('_') + QString::number(size.width()) + QLatin1Char('x') +
                       QString::number(size.height()) + QLatin1Char('_') + QString::number(dpi) +
                       QStringLiteral("dpi_") + QString::number(index).rightJustified(3, QLatin1Char('0')) +
                       QStringLiteral(".jpg");
  QString base = safeBaseName(photo);
  // The base holds no surrogate pairs (safeBaseName replaced them): cutting
  // between two units never splits a character.
  const qsizetype roomBytes = limit.bytes - tail.toUtf8().size();
  const qsizetype roomCharacters = limit.characters - tail.size();
  while (!base.isEmpty() && (base.toUtf8().size() > roomBytes || base.size() > roomCharacters)) base.chop(1);
  return base + tail;
}

QString ExportService::fileName(const ImageItem& photo, QSize size, int dpi, int index) {
  return fileName(photo, size, dpi, index, NameLimit{});
}

QCoro::Task<Result<ExportOutcome>> ExportService::exportImages(int dpi, QList<ImageItem> images, int jpegQuality,
                                                             QString folder, ExportWatch watch) {
  const int quality = std::clamp(jpegQuality, 1, 100);
  QSize size;
  QList<PhotoPlan> plans;
  QStringList frameFiles;
  try {
    if (dpi < 1) co_return exportFailure(QStringLiteral("Resolution must be at least 1 dpi"));
    size = pictureSize(ServiceLocator::get<MagnetSizeManager>().currentSize(), dpi);
    if (size.width() < 1 || size.height() < 1 ||
        qint64(size.width()) * size.height() > PrintCanvasComposer::kMaxCellPixels)
      co_return exportFailure(QStringLiteral("Picture size out of range: %1x%2").arg(size.width()).arg(size.height()));

    // Everything the pictures depend on is read now, so that changes made
    // while the export runs do not mix into it.
    const FrameManager& frames = ServiceLocator::get<FrameManager>();
    const EffectsManager& effects = ServiceLocator::get<EffectsManager>();
    for (const ImageItem& photo : images) {
      if (photo.duplicateCount < 1) continue;
      PhotoPlan plan{photo, effects.getImageEffects(photo.id), effects.getImageStylePreset(photo.id), {}, {}};
      if (photo.frameType != FrameType::None) {
        plan.frameFile = frames.getFrameFileForType(photo.frameType);
        const double b = frames.getFrameBrightness(photo.frameType);
        const double s = frames.getFrameSaturation(photo.frameType);
        const double t = frames.getFrameTemperature(photo.frameType);
        // As in print: the frame is coloured unless all three adjustments are 0.
        if (plan.frameFile && !ColorMatrixBuilder::frameColorIsNeutral(b, s, t))
          plan.frameColorMatrix = ColorMatrixBuilder::createFrameColorMatrix(b, s, t);
        if (plan.frameFile && !frameFiles.contains(*plan.frameFile)) frameFiles << *plan.frameFile;
      }
      plans.append(plan);
    }
  } catch (const std::exception& e) {
    co_return exportFailure(QString::fromUtf8(e.what()));
  }

  QPointer<ExportService> self(this);
  const QString gone = QStringLiteral("the export service was closed");
  ExportOutcome outcome;
  const auto cancelled = [&watch, &outcome] {
    outcome.cancelled = watch.isCancelled && watch.isCancelled();
    return outcome.cancelled;
  };
  const auto told = [&watch, &outcome] {
    if (watch.onProgress) watch.onProgress(outcome);
  };

  QFuture<std::optional<Folder>> making = files_->run(folder, [folder] { return makeFolder(folder); });
  const std::optional<Folder> made = co_await making;
  if (!self) co_return exportFailure(gone);
  if (!made || !made->made) co_return exportFailure(loc::tr("לא ניתן ליצור את התיקייה {0}", loc::isolatedPath(folder)));

  // A frame the print would leave out is left out here too, rather than drawn
  // over the photo at whatever size its decode could reach. The ones that
  // pass are read once, from the check's copy, so the composer asks no file.
  QHash<QString, QByteArray> frameBytes;
  for (const QString& file : frameFiles) {
    if (cancelled()) co_return Success{outcome};
    QPointer<FrameManager> frames = ServiceLocator::tryGet<FrameManager>();
    if (!frames) break;
    QCoro::Task<FrameManager::PictureProblem> checking = frames->checkFramePicture(file);
    const FrameManager::PictureProblem problem = co_await std::move(checking);
    if (!self) co_return exportFailure(gone);
    // Read from the copy the check left, not from the operator's file again.
    const std::optional<QString> copy =
        problem == FrameManager::PictureProblem::None && frames ? frames->drawableCopy(file) : std::nullopt;
    if (copy) {
      const QString from = *copy;
      QFuture<std::optional<Result<QByteArray>>> reading = files_->run(from, [from] { return readFileBytes(from); });
      const std::optional<Result<QByteArray>> read = co_await reading;
      if (!self) co_return exportFailure(gone);
      if (read && read->isSuccess()) {
        frameBytes.insert(file, read->value());
        continue;
      }
    }
    AppConsole::print(QStringLiteral("ERROR: ExportService - frame left out: ") + file);
    (problem == FrameManager::PictureProblem::TooLarge ? outcome.framesTooLarge : outcome.framesUnreadable) << file;
    told();
  }

  PageGeometry cell;
  cell.effectiveCellWidthPx = size.width();
  cell.effectiveCellHeightPx = size.height();
  // A photo that cannot be used is left out, named and logged; its numbers
  // stay unused so that the others keep their names.
  auto leaveOut = [&](const PhotoPlan& plan, const QString& why, QStringList& named) {
    AppConsole::print(QStringLiteral("ERROR: ExportService - left out ") + plan.photo.path + QStringLiteral(": ") + why);
    if (!named.contains(plan.photo.path)) named.append(plan.photo.path);
    told();
  };
  int index = 0;
  for (const PhotoPlan& plan : plans) {
    if (cancelled()) co_return Success{outcome};
    const QString photoPath = plan.photo.path;
    QFuture<std::optional<Result<QByteArray>>> reading =
        files_->run(photoPath, [photoPath] { return readFileBytes(photoPath); });
    const std::optional<Result<QByteArray>> read = co_await reading;
    if (!self) co_return exportFailure(gone);
    // A photo that gave no answer is named with those that cannot be read.
    if (!read || read->isFailure()) {
      leaveOut(plan, read ? read->error()->message : QStringLiteral("no answer in time"), outcome.unreadable);
      index += plan.photo.duplicateCount;
      continue;
    }
    QByteArray source = read->value();
    if (cancelled()) co_return Success{outcome};

    if (plan.preset != StylePreset::none && styleStep_) {
      // A style that fails leaves the photo unstyled.
      try {
        QCoro::Task<std::optional<QByteArray>> styling = styleStep_(source, plan.photo.id, plan.preset);
        const std::optional<QByteArray> styled = co_await std::move(styling);
        if (styled && !styled->isEmpty()) source = *styled;
      } catch (...) {
      }
      if (!self) co_return exportFailure(gone);
      if (cancelled()) co_return Success{outcome};
    }

    // Every copy of a photo is the same picture: composed once, written per copy.
    CellComposeRequest request;
    request.cellWidth = size.width();
    request.cellHeight = size.height();
    request.viewport = plan.photo.editorViewportSize;
    request.effects = plan.effects;
    request.offset = plan.photo.imageOffset;
    request.scale = plan.photo.imageScale;
    request.jpegQuality = quality;
    request.dpi = dpi;
    request.rotated = PrintCellList::isTurned(cell, plan.photo.dimensions);
    request.source = std::move(source);
    if (plan.frameFile && frameBytes.contains(*plan.frameFile)) {
      request.framePngBytes = frameBytes.value(*plan.frameFile);
      request.frameColorMatrix = plan.frameColorMatrix;
    }
    request.imageRotationDeg = plan.photo.imageRotation;
    QCoro::Task<Result<ComposedCell>> composing = composer_.compose(std::move(request));
    const Result<ComposedCell> composed = co_await std::move(composing);
    if (!self) co_return exportFailure(gone);
    if (composed.isFailure()) {
      const bool tooLarge = composed.error()->code == QLatin1String(PrintCanvasComposer::kTooLarge);
      leaveOut(plan, composed.error()->message, tooLarge ? outcome.tooLarge : outcome.unreadable);
      index += plan.photo.duplicateCount;
      continue;
    }

    for (int copy = 0; copy < plan.photo.duplicateCount; ++copy, ++index) {
      if (cancelled()) co_return Success{outcome};
      const QString path = QDir(folder).filePath(fileName(plan.photo, size, dpi, index, made->nameLimit));
      const QByteArray bytes = composed.value().bytes;
      // Asked under the folder's name: once one write there gives no answer,
      // the others are told at once instead of each waiting its limit.
      QFuture<std::optional<Writing>> writing = files_->run(folder, [path, bytes, write = pictureWriter_] {
        Writing out;
        out.written = write(path, bytes, &out.error);
        return out;
      });
      const std::optional<Writing> wrote = co_await writing;
      if (!self) co_return exportFailure(gone);
      if (wrote && wrote->written) {
        outcome.written.append(path);
        told();
        continue;
      }
      AppConsole::print(QStringLiteral("ERROR: ExportService - cannot write ") + path + QStringLiteral(": ") +
                        (wrote ? QString::fromStdString(wrote->error.text) : QStringLiteral("no answer in time")));
      // Every later picture would be refused as well, each after its render.
      if (wrote && folderRefuses(wrote->error)) {
        outcome.folderRefused = writeFailureReason(wrote->error);
        told();
        co_return Success{outcome};
      }
      outcome.unwritten.append(path);
      outcome.unwrittenReasons.append(wrote ? writeFailureReason(wrote->error) : loc::tr("התיקייה אינה עונה"));
      told();
    }
  }
  co_return Success{outcome};
}
