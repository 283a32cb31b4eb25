#include "app/core/services/decoded_picture_cache.h"

#include <QFile>
#include <QMutex>
#include <QHash>
#include <QMutexLocker>
#include <QPixmapCache>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "app/core/services/picture_decoder.h"
#include "base/futures/on_finished.h"
#include "base/worker_priority.h"

// What the window's thread tells the workers.
struct DecodedPictureCache::Shared {
  // Set when the cache goes: work not yet begun ends without asking its file.
  std::atomic<bool> closing{false};
  QMutex mutex;
  QHash<QString, int> stuckFolders;  // folder -> its files that gave no answer; under mutex

  // Asks `file` through `work`, unless the cache is going or a file in the
  // same folder gave no answer within the limit: a share that stopped
  // answering would otherwise take every spare worker, a file at a time.
  template <typename T, typename Work>
  T ask(const QString& file, Work work) {
    if (closing) return T();
    {
      QMutexLocker lock(&mutex);
      if (stuckFolders.contains(folderOf(file))) return T();
    }
    return work();
  }

  // Whether no file of `file`'s folder is stuck any more.
  bool stuck(const QString& file, int change) {
    const QString folder = folderOf(file);
    QMutexLocker lock(&mutex);
    if ((stuckFolders[folder] += change) > 0) return false;
    stuckFolders.remove(folder);
    return true;
  }
};

QString DecodedPictureCache::folderOf(const QString& file) {
  const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : file.left(slash);
}

DecodedPictureCache::DecodedPictureCache(QObject* parent) : DecodedPictureCache(Options{}, parent) {}

DecodedPictureCache::DecodedPictureCache(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), shared_(std::make_shared<Shared>()) {
  if (!options_.decodeFile) options_.decodeFile = &DecodedPictureCache::decodeWithPictureDecoder;
  const int threads = options_.threads > 0 ? options_.threads : std::clamp(QThread::idealThreadCount() - 1, 2, 4);
  pool_ = std::make_unique<FileWorkPool>(FileWorkLane::Pictures, threads, options_.limit);
  // Direct: the folder is marked before a spare thread takes up the work behind.
  connect(pool_.get(), &FileWorkPool::fileStuck, this, [shared = shared_](const QString& file) { shared->stuck(file, 1); });
  connect(pool_.get(), &FileWorkPool::fileUnstuck, this, [this](const QString& file) {
    if (shared_->stuck(file, -1)) emit folderAnswers(folderOf(file));
  });
}

DecodedPictureCache::~DecodedPictureCache() {
  // The decodes still waiting are not wanted any more; the pool waits for
  // those under way within its limit and leaves a stuck one behind.
  shared_->closing = true;
  pool_.reset();
}

namespace {
// Bumped on the UI thread; keys are also made on the workers.
std::atomic<int> filesGeneration{0};
}  // namespace

void DecodedPictureCache::forgetFiles() { ++filesGeneration; }

QString DecodedPictureCache::fileKey(const FileRequest& request) {
  QString key = QStringLiteral("file|") + request.path + QLatin1Char('|');
  switch (request.limit) {
    case Limit::Width:
      key += QLatin1Char('w') + QString::number(request.size);
      break;
    case Limit::Height:
      key += QLatin1Char('h') + QString::number(request.size);
      break;
    case Limit::None:
      key += QStringLiteral("full");
      break;
  }
  if (request.revision != 0) key += QStringLiteral("|r") + QString::number(request.revision);
  if (request.onWhite) key += QStringLiteral("|white");
  if (const int generation = filesGeneration.load(); generation != 0)
    key += QStringLiteral("|g") + QString::number(generation);
  return key;
}

QString DecodedPictureCache::bytesKey(const QString& name) { return QStringLiteral("bytes|") + name; }

std::optional<QPixmap> DecodedPictureCache::find(const QString& key) const {
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  return std::nullopt;
}

QString DecodedPictureCache::request(const FileRequest& request) {
  const QString key = fileKey(request);
  if (!inFlight_.contains(key) && !find(key)) {
    FileDecoder decode = options_.decodeFile;
    start(key, request.path,
          [shared = shared_, decode, request] { return shared->ask<QImage>(request.path, [&] { return decode(request); }); });
  }
  return key;
}

QString DecodedPictureCache::requestBytes(const QString& name, const QByteArray& bytes) {
  const QString key = bytesKey(name);
  if (!inFlight_.contains(key) && !find(key)) {
    start(key, key, [shared = shared_, bytes] { return shared->closing ? QImage() : PictureDecoder::decode(bytes); });
  }
  return key;
}

void DecodedPictureCache::start(const QString& key, const QString& file, std::function<QImage()> work) {
  inFlight_.insert(key);
  // A decoder that throws is answered without a picture, as one that failed.
  const QFuture<std::optional<QImage>> decoding = pool_->run(file, [work = std::move(work)] {
    // Decodes for the screen give way to the window itself.
    base::lowerThisThreadPriority();
    return work();
  });
  base::onFinished(decoding, this, [this, key](QFuture<std::optional<QImage>> done) {
    // Taken out of the future: a copy it still shared would make the pixmap
    // below copy the whole picture on the window's thread.
    QImage image;
    if (done.resultCount() > 0) {
      std::optional<QImage> result = done.takeResult();
      if (result) image = std::move(*result);
    }
    inFlight_.remove(key);
    if (image.isNull()) {
      emit failed(key);
      return;
    }
    const QPixmap pixmap = QPixmap::fromImage(std::move(image));
    // A picture larger than the whole cache is still handed to the listeners.
    QPixmapCache::insert(key, pixmap);
    emit loaded(key, pixmap);
  });
}

QFuture<QByteArray> DecodedPictureCache::readFile(const QString& path) {
  const QFuture<std::optional<QByteArray>> reading = pool_->run(path, [shared = shared_, path] {
    return shared->ask<QByteArray>(path, [&] {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) return QByteArray();
      return file.readAll();
    });
  });
  return base::thenOn(reading, this, [](const QFuture<std::optional<QByteArray>>& done) {
    return done.resultCount() > 0 ? done.result().value_or(QByteArray()) : QByteArray();
  });
}

QImage DecodedPictureCache::decodeWithPictureDecoder(const FileRequest& request) {
  if (request.limit == Limit::None || request.size <= 0)
    return PictureDecoder::decode(request.path, {.scaledSize = {}, .onWhite = request.onWhite});
  const auto info = PictureDecoder::readInfo(request.path);
  if (!info || info->size.isEmpty()) return {};
  const double w = info->size.width();
  const double h = info->size.height();
  QSize scaled;
  if (request.limit == Limit::Width) {
    scaled = QSize(request.size, std::max(1, static_cast<int>(std::lround(request.size * h / w))));
  } else {
    scaled = QSize(std::max(1, static_cast<int>(std::lround(request.size * w / h))), request.size);
  }
  return PictureDecoder::decode(
      request.path, {.scaledSize = PictureDecoder::fitWithin(scaled, {kMaxSide, kMaxSide}), .onWhite = request.onWhite});
}
