#include "app/core/services/print_source_provider.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorofuture.h>
#include <string>

#include "app/core/services/app_console.h"
#include "app/core/services/file_bytes.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/services/picture_encoder.h"
#include "base/futures/on_finished.h"
#include "base/work_dir.h"

namespace {

// "size|mtime" of a photo file, or empty when it is not a file.
QString fileStamp(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile()) return {};
  return QString::number(info.size()) + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch());
}

// A fixed-length name from any key text: long (Hebrew) paths stay far below
// the 255-byte limit of a file name. The copies' revision is part of it, so
// copies an earlier program made differently are made anew, never reused.
QString hashName(const QString& prefix, const QString& keyText) {
  const QString revised = keyText + QStringLiteral("|r") + QString::number(PrintSourceProvider::kCopyRevision);
  const QByteArray digest = QCryptographicHash::hash(revised.toUtf8(), QCryptographicHash::Sha256).toHex();
  return prefix + QString::fromLatin1(digest.left(40));
}

bool isNonEmptyFile(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.size() > 0;
}

// Identifies one bake: the photo as it is now (`stamp`), at one max edge.
QString bakeKeyOf(const QString& path, const QString& stamp, int maxEdge) {
  return QStringLiteral("fastbake|") + path + QLatin1Char('|') + stamp + QLatin1Char('|') + QString::number(maxEdge);
}

// The fast bake's file in the cache folder `dir`; empty without a folder or
// for a photo that is not a file (no `stamp`).
QString fastBakeFile(const QString& dir, const QString& path, const QString& stamp, int maxEdge) {
  if (dir.isEmpty() || stamp.isEmpty()) return {};
  return dir + QLatin1Char('/') + hashName(QStringLiteral("fast_"), bakeKeyOf(path, stamp, maxEdge)) +
         QStringLiteral(".jpg");
}

// The optimised copy's file for the photo as it is now (`stamp`); empty
// without a cache folder or a stamp (a missing photo).
QString optimizedFile(const QString& dir, const QString& path, const QString& stamp) {
  if (dir.isEmpty() || stamp.isEmpty()) return {};
  const QString key = path + QLatin1Char('|') + stamp + QLatin1Char('|') +
                      QString::number(PrintSourceProvider::kOptimizedMaxEdge) + QLatin1Char('|') +
                      QString::number(PrintSourceProvider::kOptimizedTargetBytes) + QLatin1Char('|') +
                      QString::number(PrintSourceProvider::kOptimizedMaxQuality);
  return dir + QLatin1Char('/') + hashName(QStringLiteral("opt_"), key) + QStringLiteral(".jpg");
}

// Copies are JPEG, which keeps no alpha: a photo's clear parts are laid onto
// white first, or the colours hidden under them would print. `source`: the
// photo's path, or its bytes; `info`: what its header says.
template <class Source>
QImage decodeReduced(const Source& source, const PictureDecoder::Info& info, int maxEdge) {
  const QSize target = PictureDecoder::fitWithin(info.size, QSize(maxEdge, maxEdge));
  PictureDecoder::Options options;
  options.onWhite = true;
  if (target != info.size) options.scaledSize = target;
  return PictureDecoder::decode(source, options);
}

template <class Source>
QImage decodeReduced(const Source& source, int maxEdge) {
  const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(source);
  if (!info || info->size.isEmpty()) return {};
  return decodeReduced(source, *info, maxEdge);
}

// Past this shape a fast bake keeps only the picture's middle.
constexpr int kMaxBakeAspect = 16;

// The picture reduced for printing into a cell. A very thin picture (65000 ×
// 4) fitted whole into the bound would keep a side of one pixel and print as
// a blank cell; a cell shows only its middle, so only the middle, at most
// 16:1, is kept, decoded at the scale that middle needs.
template <class Source>
QImage decodeForCell(const Source& source, int maxEdge) {
  const std::optional<PictureDecoder::Info> info = PictureDecoder::readInfo(source);
  if (!info || info->size.isEmpty()) return {};
  const QSize size = info->size;
  const bool wide = size.width() >= size.height();
  const qint64 shortSide = wide ? size.height() : size.width();
  const qint64 longSide = wide ? size.width() : size.height();
  if (longSide <= shortSide * kMaxBakeAspect) return decodeReduced(source, *info, maxEdge);
  const double scale = std::min(1.0, double(maxEdge) / double(shortSide * kMaxBakeAspect));
  const QSize reduced(std::max(1, int(std::lround(size.width() * scale))),
                      std::max(1, int(std::lround(size.height() * scale))));
  PictureDecoder::Options options;
  options.onWhite = true;
  if (reduced != size) options.scaledSize = reduced;
  const QImage whole = PictureDecoder::decode(source, options);
  if (whole.isNull()) return {};
  const int keptShort = wide ? whole.height() : whole.width();
  const int keptLong = int(std::min<qint64>(qint64(keptShort) * kMaxBakeAspect, wide ? whole.width() : whole.height()));
  const QSize kept = wide ? QSize(keptLong, keptShort) : QSize(keptShort, keptLong);
  const QPoint corner((whole.width() - kept.width()) / 2, (whole.height() - kept.height()) / 2);
  const QImage middle = whole.copy(QRect(corner, kept));
  const QSize target = PictureDecoder::fitWithin(middle.size(), QSize(maxEdge, maxEdge));
  return target == middle.size() ? middle : middle.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The fast bake's JPEG of `source` (a path or bytes); empty when it does not decode.
template <class Source>
QByteArray bakedJpeg(const Source& source, int maxEdge) {
  const QImage image = decodeForCell(source, maxEdge);
  if (image.isNull()) return {};
  return PictureEncoder::encode(image, "jpeg", PrintSourceProvider::kFastBakeQuality);
}

// Worker: the optimised copy written to `cacheFile`, or none.
std::optional<QString> generateOptimized(const QString& source, const QString& cacheFile) {
  const std::optional<QByteArray> bytes = readFileBytes(source).data();
  if (!bytes) return std::nullopt;
  const auto optimized =
      PrintSourceProvider::optimizeImage(*bytes, PrintSourceProvider::kOptimizedMaxEdge,
                                         PrintSourceProvider::kOptimizedTargetBytes,
                                         PrintSourceProvider::kOptimizedMinQuality,
                                         PrintSourceProvider::kOptimizedMaxQuality);
  // Only a copy smaller than the photo is worth keeping.
  if (!optimized || optimized->jpeg.isEmpty() || optimized->jpeg.size() >= bytes->size()) return std::nullopt;
  // Written atomically: concurrent preparations trust any cached file.
  if (writeFileBytes(cacheFile, optimized->jpeg).isFailure()) return std::nullopt;
  return cacheFile;
}

// Worker: the fast bake, written to `cacheFile` when one is given. A photo
// that does not decode gives its own bytes, one that cannot be read gives
// empty bytes. A file is handed to the decoder by its path (which reads it
// whole before it waits for the decodes' room); anything else (a pipe) is
// read here once, whole.
PrintSourceProvider::Baked generateFastBake(const QString& source, const QString& cacheFile, int maxEdge) {
  using Outcome = PrintSourceProvider::CopyOutcome;
  std::optional<QByteArray> bytes;
  if (!QFileInfo(source).isFile()) {
    bytes = readFileBytes(source).data();
    if (!bytes) return {{}, Outcome::Undecodable};
  }
  const QByteArray jpeg = bytes ? bakedJpeg(*bytes, maxEdge) : bakedJpeg(source, maxEdge);
  if (jpeg.isEmpty()) {
    if (!bytes) bytes = readFileBytes(source).data();
    return {bytes.value_or(QByteArray()), Outcome::Undecodable};
  }
  if (!cacheFile.isEmpty() && writeFileBytes(cacheFile, jpeg).isSuccess()) return {jpeg, Outcome::Made};
  return {jpeg, Outcome::Decodes};
}

// Worker: the kept fast bake of the photo as it is now, else one baked now
// into `folder` under a name of its own.
PrintSourceProvider::PrintCopy copyInto(const QString& path, const QString& dir, const QString& folder, int maxEdge) {
  using Outcome = PrintSourceProvider::CopyOutcome;
  const QString stamp = fileStamp(path);
  const QString kept = fastBakeFile(dir, path, stamp, maxEdge);
  if (!kept.isEmpty() && isNonEmptyFile(kept)) return {kept, Outcome::Made};
  const QString made = folder.isEmpty() ? QString()
                                        : folder + QLatin1Char('/') +
                                              hashName(QStringLiteral("src_"), bakeKeyOf(path, stamp, maxEdge)) +
                                              QStringLiteral(".jpg");
  const Outcome outcome = generateFastBake(path, made, maxEdge).outcome;
  return {outcome == Outcome::Made ? made : path, outcome};
}

int processorsOf(const PrintSourceProvider::Options& options) {
  return options.processors > 0 ? options.processors : QThread::idealThreadCount();
}

// The failure of a read or bake whose file gave no answer within `limit`.
Result<QByteArray> noAnswer(const QString& path, std::chrono::milliseconds limit) {
  return Failure{FileSystemError(QStringLiteral("Cannot read ") + path + QStringLiteral(": no answer within ") +
                                 QString::number(limit.count()) + QStringLiteral(" ms"))};
}

}  // namespace

PrintSourceProvider::PrintSourceProvider(QObject* parent) : PrintSourceProvider(Options{}, parent) {}

PrintSourceProvider::PrintSourceProvider(Options options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      fastWarmLimit_(fastWarmLimit(processorsOf(options_))),
      pathJobLimit_(pathJobLimit(processorsOf(options_))),
      files_(FileWorkLane::PrintSources, fastWarmLimit_ + pathJobLimit_, options_.decodeLimit),
      // The screen's looks for a kept copy never queue behind the print's copies.
      looks_(FileWorkLane::PrintCopyLooks, options_.decodeLimit) {}

PrintSourceProvider::~PrintSourceProvider() {
  // Nobody waits forever on a provider that is gone: the photo itself is the answer.
  for (auto it = pathRequests_.begin(); it != pathRequests_.end(); ++it) {
    it.value()->addResult(PrintCopy{it.key(), CopyOutcome::Unfinished});
    it.value()->finish();
  }
}

int PrintSourceProvider::fastWarmLimit(int processors) { return processors < 8 ? 1 : 2; }

int PrintSourceProvider::pathJobLimit(int processors) { return std::clamp(processors - 2, 2, 4); }

// --- cache names ----------------------------------------------------------------

QString PrintSourceProvider::cacheDir() const {
  if (!cacheDir_) {
    QString dir = options_.cacheDir;
    if (dir.isEmpty()) {
      std::string why;
      const std::filesystem::path base = base::ensurePrivateCacheDir(&why);
      if (base.empty()) {
        AppConsole::print(QStringLiteral("PRINT_SOURCES: no cache folder: ") + QString::fromStdString(why));
      } else {
        dir = QString::fromStdString((base / kCacheFolderName).string());
      }
    }
    if (!dir.isEmpty() && !QDir().mkpath(dir)) {
      AppConsole::print(QStringLiteral("PRINT_SOURCES: cannot create ") + dir);
      dir.clear();
    }
    cacheDir_ = dir;
  }
  return *cacheDir_;
}

// --- optimised sources ----------------------------------------------------------

QCoro::Task<QString> PrintSourceProvider::getOptimizedPath(QString path) {
  QPointer<PrintSourceProvider> self(this);
  // The photo's stamp, a copy kept earlier and the making of a new one are
  // all asked on a worker within the decode limit.
  const bool owner = !optimizing_.contains(path);
  if (owner)
    optimizing_.insert(path, files_.run(path, [path, dir = cacheDir()] {
      // A missing photo, or no cache folder to keep a copy in.
      const QString cacheFile = optimizedFile(dir, path, fileStamp(path));
      if (cacheFile.isEmpty() || isNonEmptyFile(cacheFile)) return cacheFile;
      return generateOptimized(path, cacheFile).value_or(QString());
    }));
  QFuture<std::optional<QString>> pending = optimizing_.value(path);
  // No answer, or no copy worth keeping: the photo itself.
  const std::optional<QString> made = co_await pending;
  if (self && owner) optimizing_.remove(path);
  co_return made && !made->isEmpty() ? *made : path;
}

QCoro::Task<Result<QByteArray>> PrintSourceProvider::getOptimizedBytes(QString path) {
  QCoro::Task<QString> optimizing = getOptimizedPath(path);
  const QString source = co_await std::move(optimizing);
  QCoro::Task<Result<QByteArray>> reading = readOnWorker(source);
  co_return co_await std::move(reading);
}

QCoro::Task<Result<QByteArray>> PrintSourceProvider::readOnWorker(QString path) {
  const std::chrono::milliseconds limit = options_.decodeLimit;  // the provider may be gone after the read
  QFuture<std::optional<Result<QByteArray>>> reading = files_.run(path, [path] { return readFileBytes(path); });
  const std::optional<Result<QByteArray>> read = co_await reading;
  co_return read ? *read : noAnswer(path, limit);
}

std::optional<PrintSourceProvider::Optimized> PrintSourceProvider::optimizeImage(const QByteArray& bytes, int maxEdge,
                                                                                 qint64 targetBytes, int minQuality,
                                                                                 int maxQuality) {
  const QImage image = decodeReduced(bytes, maxEdge);
  if (image.isNull()) return std::nullopt;
  Optimized out;
  out.size = image.size();
  out.quality = maxQuality;
  out.jpeg = PictureEncoder::encode(image, "jpeg", out.quality);
  while (!out.jpeg.isEmpty() && out.jpeg.size() > targetBytes && out.quality > minQuality) {
    out.quality -= 4;
    out.jpeg = PictureEncoder::encode(image, "jpeg", out.quality);
  }
  if (out.jpeg.isEmpty()) return std::nullopt;
  return out;
}

// --- fast bakes -----------------------------------------------------------------

QByteArray PrintSourceProvider::fastBake(const QByteArray& bytes, int maxEdge) { return bakedJpeg(bytes, maxEdge); }

bool PrintSourceProvider::fastBakeIsWhole(QSizeF photo) {
  if (!(photo.width() > 0) || !(photo.height() > 0)) return true;
  const double longSide = std::max(photo.width(), photo.height());
  const double shortSide = std::min(photo.width(), photo.height());
  return longSide <= shortSide * kMaxBakeAspect;
}

bool PrintSourceProvider::decodesForPrint(const QString& path, int maxEdge) {
  const std::optional<QByteArray> bytes = readFileBytes(path).data();
  return bytes && !decodeForCell(*bytes, maxEdge).isNull();
}

std::optional<QString> PrintSourceProvider::peekFastBakePath(const QString& path, int maxEdge) const {
  const QString cacheFile = fastBakeFile(cacheDir(), path, fileStamp(path), maxEdge);
  if (cacheFile.isEmpty() || !isNonEmptyFile(cacheFile)) return std::nullopt;
  return cacheFile;
}

QCoro::Task<std::optional<QString>> PrintSourceProvider::findFastBakePath(QString path, int maxEdge) {
  QFuture<std::optional<QString>> looking = looks_.run(path, [path, dir = cacheDir(), maxEdge] {
    const QString copy = fastBakeFile(dir, path, fileStamp(path), maxEdge);
    return !copy.isEmpty() && isNonEmptyFile(copy) ? copy : QString();
  });
  const std::optional<QString> copy = co_await looking;
  if (!copy || copy->isEmpty()) co_return std::nullopt;
  co_return *copy;
}

QCoro::Task<Result<QByteArray>> PrintSourceProvider::getFastBakeBytes(QString path, int maxEdge) {
  QPointer<PrintSourceProvider> self(this);
  QFuture<std::optional<Look>> looking = lookAt(path, maxEdge);
  const std::optional<Look> look = co_await looking;
  if (!self) co_return Failure{GenericError(QStringLiteral("The print sources were closed"))};
  if (!look) co_return noAnswer(path, options_.decodeLimit);
  // A missing photo: its reading gives the caller the file error. A copy kept
  // earlier is read as it is.
  if (look->stamp.isEmpty() || !look->copy.isEmpty()) {
    QCoro::Task<Result<QByteArray>> reading = readOnWorker(look->copy.isEmpty() ? path : look->copy);
    co_return co_await std::move(reading);
  }
  const std::chrono::milliseconds limit = options_.decodeLimit;
  Bake bake = startBake(path, look->stamp, maxEdge);
  const std::optional<Baked> baked = co_await bake;
  if (!baked) co_return noAnswer(path, limit);
  co_return Success{baked->bytes};
}

PrintSourceProvider::Bake PrintSourceProvider::startBake(const QString& path, const QString& stamp, int maxEdge) {
  // Without a cache folder the bake is shared while it runs all the same.
  const QString key = bakeKeyOf(path, stamp, maxEdge);
  if (const auto running = baking_.constFind(key); running != baking_.cend()) return *running;
  const QString cacheFile = fastBakeFile(cacheDir(), path, stamp, maxEdge);
  Bake bake = files_.run(path, [path, cacheFile, maxEdge] { return generateFastBake(path, cacheFile, maxEdge); });
  baking_.insert(key, bake);
  // A file that is not a plain file (a pipe) may read otherwise next time.
  forgetWhenDone(key, bake, !stamp.isEmpty());  // runs on by itself
  return bake;
}

QCoro::Task<void> PrintSourceProvider::forgetWhenDone(QString key, Bake bake, bool remember) {
  QPointer<PrintSourceProvider> self(this);
  const std::optional<Baked> baked = co_await bake;
  if (!self) co_return;
  baking_.remove(key);
  if (remember && baked && (baked->outcome == CopyOutcome::Decodes || baked->outcome == CopyOutcome::Undecodable))
    known_.insert(key, baked->outcome);
}

void PrintSourceProvider::forgetUndecodable() {
  for (auto it = known_.begin(); it != known_.end();)
    it = it.value() == CopyOutcome::Undecodable ? known_.erase(it) : std::next(it);
}

QCoro::Task<QString> PrintSourceProvider::getFastBakePath(QString path, int maxEdge) {
  QCoro::Task<PrintCopy> asking = getPrintCopy(std::move(path), maxEdge);
  co_return (co_await std::move(asking)).path;
}

QCoro::Task<PrintSourceProvider::PrintCopy> PrintSourceProvider::getPrintCopy(QString path, int maxEdge) {
  if (path.isEmpty()) co_return PrintCopy{path, CopyOutcome::Undecodable};
  std::shared_ptr<QPromise<PrintCopy>> request = pathRequests_.value(path);
  const bool fresh = !request;
  if (fresh) {
    request = std::make_shared<QPromise<PrintCopy>>();
    request->start();
    pathRequests_.insert(path, request);
    pathQueue_.append(PathRequest{path, maxEdge, request});
  }
  // Taken before the pump: a job may finish (and leave the table) at once.
  QFuture<PrintCopy> pending = request->future();
  if (fresh) pumpPathQueue();
  co_return co_await pending;
}

QCoro::Task<PrintSourceProvider::PrintCopy> PrintSourceProvider::getPrintSource(QString path, int maxEdge,
                                                                                  QString folder) {
  QPointer<PrintSourceProvider> self(this);
  QCoro::Task<PrintCopy> asking = getPrintCopy(path, maxEdge);
  const PrintCopy copy = co_await std::move(asking);
  if (!self || copy.outcome == CopyOutcome::Made || copy.outcome == CopyOutcome::Undecodable) co_return copy;
  // A file still stuck from the first try is answered at once.
  QFuture<std::optional<PrintCopy>> making =
      files_.run(path, [path, dir = cacheDir(), folder, maxEdge] { return copyInto(path, dir, folder, maxEdge); });
  const std::optional<PrintCopy> made = co_await making;
  co_return made ? *made : PrintCopy{path, CopyOutcome::Unfinished};
}

void PrintSourceProvider::pumpPathQueue() {
  while (activePathJobs_ < pathJobLimit_ && !pathQueue_.isEmpty()) {
    ++activePathJobs_;
    runPathJob(pathQueue_.takeFirst());  // runs on by itself
  }
}

QFuture<std::optional<PrintSourceProvider::Look>> PrintSourceProvider::lookAt(const QString& path, int maxEdge) {
  const QString key = path + QLatin1Char('|') + QString::number(maxEdge);
  // Shared while it runs only: its entry leaves the table a moment after it
  // ends, and a look that ended may no longer be what the file is.
  if (const auto running = looking_.constFind(key); running != looking_.cend() && !running->isFinished())
    return *running;
  QFuture<std::optional<Look>> look = files_.run(path, [path, dir = cacheDir(), maxEdge] {
    Look found{fileStamp(path), {}};
    const QString copy = fastBakeFile(dir, path, found.stamp, maxEdge);
    if (!copy.isEmpty() && isNonEmptyFile(copy)) found.copy = copy;
    return found;
  });
  looking_.insert(key, look);
  // A later look that took the key meanwhile and still runs stays.
  base::onFinished(look, this, [this, key](const QFuture<std::optional<Look>>&) {
    if (const auto entry = looking_.constFind(key); entry != looking_.cend() && entry->isFinished()) looking_.remove(key);
  });
  return look;
}

QCoro::Task<void> PrintSourceProvider::runPathJob(PathRequest request) {
  QPointer<PrintSourceProvider> self(this);
  const auto answer = [this, request](const PrintCopy& copy) {
    --activePathJobs_;
    pathRequests_.remove(request.path);
    if (!request.done->future().isFinished()) {
      request.done->addResult(copy);
      request.done->finish();
    }
    pumpPathQueue();
  };
  // The look at the file and its decode each have the decode limit.
  QFuture<std::optional<Look>> looking = lookAt(request.path, request.maxEdge);
  const std::optional<Look> look = co_await looking;
  if (!self) co_return;
  if (!look) {
    answer(PrintCopy{request.path, CopyOutcome::Unfinished});
    co_return;
  }

  // A copy made earlier (or by warming meanwhile) needs no decode.
  PrintCopy copy{look->copy.isEmpty() ? request.path : look->copy, CopyOutcome::Made};
  if (look->copy.isEmpty()) {
    const QString key = bakeKeyOf(request.path, look->stamp, request.maxEdge);
    if (const auto known = known_.constFind(key); known != known_.cend()) {
      copy.outcome = *known;
    } else {
      Bake bake = startBake(request.path, look->stamp, request.maxEdge);
      const std::optional<Baked> baked = co_await bake;
      if (!self) co_return;
      copy.outcome = baked ? baked->outcome : CopyOutcome::Unfinished;
      // The copy just written; one pruned meanwhile means the photo still decoded.
      const QString made = fastBakeFile(cacheDir(), request.path, look->stamp, request.maxEdge);
      if (copy.outcome == CopyOutcome::Made && !made.isEmpty() && isNonEmptyFile(made)) {
        copy.path = made;
      } else if (copy.outcome == CopyOutcome::Made) {
        copy.outcome = CopyOutcome::Decodes;
      }
    }
  }
  answer(copy);
}

void PrintSourceProvider::warmFastBake(const QStringList& paths, int maxEdge) {
  for (const QString& path : paths)
    if (!path.isEmpty() && !warmQueue_.contains(path)) warmQueue_.append(path);
  pumpWarmQueue(maxEdge);
}

void PrintSourceProvider::pumpWarmQueue(int maxEdge) {
  while (activeWarmJobs_ < fastWarmLimit_ && !warmQueue_.isEmpty()) {
    ++activeWarmJobs_;
    runWarmJob(warmQueue_.takeFirst(), maxEdge);  // runs on by itself
  }
}

QCoro::Task<void> PrintSourceProvider::runWarmJob(QString path, int maxEdge) {
  QPointer<PrintSourceProvider> self(this);
  const auto next = [this, maxEdge] {
    --activeWarmJobs_;
    // One pending pause refills every free slot.
    if (!warmPause_.isActive()) warmPause_.start(kWarmPauseMs, [this, maxEdge] { pumpWarmQueue(maxEdge); });
  };
  // Within the limit, as for a print: for the look at the file, then for the decode.
  QFuture<std::optional<Look>> looking = lookAt(path, maxEdge);
  const std::optional<Look> look = co_await looking;
  if (!self) co_return;
  // A copy that exists, or a photo known to leave none, needs no work (and no reading).
  if (look && look->copy.isEmpty() && !known_.contains(bakeKeyOf(path, look->stamp, maxEdge))) {
    const Bake bake = startBake(path, look->stamp, maxEdge);
    co_await bake;  // a failed warm-up only means no copy
    if (!self) co_return;
  }
  next();
}
