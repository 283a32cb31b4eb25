#include "app/core/services/decoded_picture_cache.h"

#include <QFile>
#include <QPixmapCache>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "app/core/services/picture_decoder.h"
#include "base/futures/on_finished.h"
#include "base/worker_priority.h"

DecodedPictureCache::DecodedPictureCache(QObject* parent) : DecodedPictureCache(Options{}, parent) {}

DecodedPictureCache::DecodedPictureCache(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  if (!options_.decodeFile) options_.decodeFile = &DecodedPictureCache::decodeWithPictureDecoder;
  const int threads = options_.threads > 0 ? options_.threads : std::clamp(QThread::idealThreadCount() - 1, 2, 4);
  pool_.setMaxThreadCount(threads);
  pool_.setObjectName(QStringLiteral("DecodedPictureCache"));
}

DecodedPictureCache::~DecodedPictureCache() {
  pool_.clear();
  pool_.waitForDone();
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
    start(key, [decode, request] { return decode(request); });
  }
  return key;
}

QString DecodedPictureCache::requestBytes(const QString& name, const QByteArray& bytes) {
  const QString key = bytesKey(name);
  if (!inFlight_.contains(key) && !find(key)) {
    start(key, [bytes] { return PictureDecoder::decode(bytes); });
  }
  return key;
}

void DecodedPictureCache::start(const QString& key, std::function<QImage()> work) {
  inFlight_.insert(key);
  const QFuture<QImage> decoding = QtConcurrent::run(&pool_, [work = std::move(work)] {
    // Decodes for the screen give way to the window itself.
    base::lowerThisThreadPriority();
    return work();
  });
  base::onFinished(decoding, this, [this, key](QFuture<QImage> done) {
    // Taken out of the future: a copy it still shared would make the pixmap
    // below copy the whole picture on the window's thread.
    QImage image;
    try {
      if (done.resultCount() > 0) image = done.takeResult();
    } catch (...) {
      // A decoder that threw is a picture that failed.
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
  return QtConcurrent::run(&pool_, [path] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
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
