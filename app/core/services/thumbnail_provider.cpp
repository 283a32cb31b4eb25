/*
 * Serves picture thumbnails from an in-memory cache and asks the host only on a miss. A request
 * first tries the cache, then joins a running fetch of the same key, and only then starts its own,
 * which waits for one of a limited number of slots. lru_ holds the bytes in order of use and
 * index_ points into it, so the two must change together, with cachedBytes_ following.
 */
#include "app/core/services/thumbnail_provider.h"

#include <qcoro/qcorofuture.h>

#include "app/core/services/host_channels.h"
#include "app/core/services/service_locator.h"

ThumbnailProvider::ThumbnailProvider(Limits limits, QObject* parent) : QObject(parent), limits_(limits) {}

ThumbnailProvider::~ThumbnailProvider() {
  // Nobody waits forever on a provider that is gone.
  while (!waiters_.isEmpty()) waiters_.dequeue()->finish();
}

// Two decimals make nearly equal scales share an entry: "/a.jpg" at 128 x 96 gives
// "/a.jpg|128|96|1.25" for both 1.251 and 1.254.
QString ThumbnailProvider::cacheKey(const QString& path, int width, int height, double scale) {
  return path + QLatin1Char('|') + QString::number(width) + QLatin1Char('|') + QString::number(height) +
         QLatin1Char('|') + QString::number(scale, 'f', 2);
}

std::optional<QByteArray> ThumbnailProvider::lookup(const QString& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  // Splicing moves the list node itself, so the iterator kept in index_ stays valid and needs no
  // update.
  lru_.splice(lru_.end(), lru_, it.value());  // now the most recently used
  return it.value()->second;
}

void ThumbnailProvider::remember(const QString& key, const QByteArray& bytes) {
  if (auto it = index_.find(key); it != index_.end()) {
    // The replaced entry's size comes off first, or the total would count the key twice.
    cachedBytes_ -= it.value()->second.size();
    lru_.erase(it.value());
    index_.erase(it);
  }
  lru_.emplace_back(key, bytes);
  index_.insert(key, std::prev(lru_.end()));
  cachedBytes_ += bytes.size();
  // A picture larger than maxBytes on its own evicts everything, itself included; its requester
  // still gets the bytes from fetch.
  while (!lru_.empty() && (int(lru_.size()) > limits_.maxEntries || cachedBytes_ > limits_.maxBytes)) {
    cachedBytes_ -= lru_.front().second.size();
    // The key is read from the front node, so this has to precede pop_front.
    index_.remove(lru_.front().first);
    lru_.pop_front();
  }
}

std::optional<QByteArray> ThumbnailProvider::peekNativeThumbnailBytes(const QString& path, int width, int height,
                                                                      double scale) {
  return lookup(cacheKey(path, width, height, scale));
}

QCoro::Task<std::optional<QByteArray>> ThumbnailProvider::getNativeThumbnailBytes(QString path, int width, int height,
                                                                                  double scale) {
  const QString key = cacheKey(path, width, height, scale);
  if (auto cached = lookup(key)) co_return cached;
  if (auto pending = inFlight_.find(key); pending != inFlight_.end()) {
    // A copy of the future, because the map entry is removed before the joiners resume.
    QFuture<std::optional<QByteArray>> shared = pending.value();
    co_return co_await shared;
  }
  // Joiners wait on the promise; the fetch itself is awaited here.
  auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
  promise->start();
  // Entered before the fetch begins, so a request arriving while it is suspended joins it.
  inFlight_.insert(key, promise->future());
  QCoro::Task<std::optional<QByteArray>> fetching = fetch(path, width, height, scale);
  std::optional<QByteArray> bytes = co_await std::move(fetching);
  // By now fetch has cached a success, so a later request finds it there; a failure leaves no
  // trace and is asked again.
  inFlight_.remove(key);
  promise->addResult(bytes);
  promise->finish();
  co_return bytes;
}

QCoro::Task<std::optional<QByteArray>> ThumbnailProvider::fetch(QString path, int width, int height, double scale) {
  QCoro::Task<void> slot = acquire();
  co_await std::move(slot);
  std::optional<QByteArray> bytes;
  try {
    if (HostChannels* channels = ServiceLocator::tryGet<HostChannels>()) {
      engine::ValueMap arguments;
      arguments.emplace(std::string("path"), engine::Value(path.toStdString()));
      arguments.emplace(std::string("width"), engine::Value(int32_t(width)));
      arguments.emplace(std::string("height"), engine::Value(int32_t(height)));
      arguments.emplace(std::string("scale"), engine::Value(scale));
      QFuture<engine::MethodResponse> reply = channels->thumbnail().invoke(std::string("getThumbnail"), arguments);
      // Waited for as such and then taken out: the reply carries the whole
      // picture, which awaiting the value would copy on the window's thread.
      co_await QFuture<void>(reply);
      const engine::MethodResponse response = reply.takeResult();
      if (response.isSuccess()) {
        if (const auto* raw = response.result.getIf<engine::Bytes>(); raw && !raw->empty())
          bytes = QByteArray(reinterpret_cast<const char*>(raw->data()), qsizetype(raw->size()));
      }
    }
  } catch (...) {
    // A failed call ends as nullopt, and control still reaches release() below, so the slot is not
    // lost.
    bytes.reset();
  }
  if (bytes) remember(cacheKey(path, width, height, scale), *bytes);
  release();
  co_return bytes;
}

QCoro::Task<void> ThumbnailProvider::acquire() {
  if (active_ < limits_.maxFetches) {
    ++active_;
    co_return;
  }
  auto waiter = std::make_shared<QPromise<void>>();
  waiter->start();
  waiters_.enqueue(waiter);
  QFuture<void> turn = waiter->future();
  co_await turn;
}

void ThumbnailProvider::release() {
  if (!waiters_.isEmpty()) {
    // The oldest waiter takes over this slot.
    waiters_.dequeue()->finish();
    // active_ stays as it is on a handover: with four running and a fifth queued, one finishing
    // leaves it at 4, and only a release with nobody waiting lowers it to 3.
    return;
  }
  --active_;
}
