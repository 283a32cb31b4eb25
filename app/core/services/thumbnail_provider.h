// The host's quick thumbnails of picture files (placeholders while a photo
// decodes): at most four requests outstanding, identical requests merged, the
// encoded bytes kept in memory with least-recently-used eviction.
//
// UI thread only. Ask with peekNativeThumbnailBytes first (a cached placeholder
// is drawn in the same frame) and call getNativeThumbnailBytes on a miss.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QQueue>
#include <QString>
#include <list>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ThumbnailProvider : public QObject {
  Q_OBJECT
 public:
  struct Limits {
    int maxFetches = 4;  // fetches outstanding at once
    int maxEntries = 6000;
    qint64 maxBytes = 268435456;  // 256 MiB
  };

  explicit ThumbnailProvider(QObject* parent = nullptr) : ThumbnailProvider(Limits{}, parent) {}
  explicit ThumbnailProvider(Limits limits, QObject* parent = nullptr);
  ~ThumbnailProvider() override;

  // The cached thumbnail, else the host's answer for `path` at `width` x
  // `height` logical pixels times `scale`. nullopt when the host has none (an
  // unreadable file, an empty answer, any channel error); failures are not
  // cached, so a later request asks again.
  QCoro::Task<std::optional<QByteArray>> getNativeThumbnailBytes(QString path, int width, int height, double scale);
  // The cached thumbnail only; never asks the host.
  std::optional<QByteArray> peekNativeThumbnailBytes(const QString& path, int width, int height, double scale);

  // "path|width|height|scale", the scale with exactly two decimals.
  static QString cacheKey(const QString& path, int width, int height, double scale);

  int cachedEntries() const { return int(lru_.size()); }
  qint64 cachedBytes() const { return cachedBytes_; }

 private:
  using Entry = std::pair<QString, QByteArray>;

  std::optional<QByteArray> lookup(const QString& key);
  void remember(const QString& key, const QByteArray& bytes);
  QCoro::Task<std::optional<QByteArray>> fetch(QString path, int width, int height, double scale);
  QCoro::Task<void> acquire();
  void release();

  Limits limits_;
  std::list<Entry> lru_;  // oldest use first
  QHash<QString, std::list<Entry>::iterator> index_;
  qint64 cachedBytes_ = 0;
  QHash<QString, QFuture<std::optional<QByteArray>>> inFlight_;
  int active_ = 0;
  QQueue<std::shared_ptr<QPromise<void>>> waiters_;
};
