/*
 * Asks the host for a picture's quick metadata over a method channel and waits for the reply
 * without blocking the thread. getQuickMeta is getQuickMetaWithin without a time limit, reduced to
 * the map. Failures come back as an answer without a map, and only a timeout sets answered to
 * false.
 */
#include "app/core/services/media_info_client.h"

#include <QFutureWatcher>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include "app/core/services/channel_variant.h"
#include "app/core/services/host_channels.h"
#include "app/core/services/service_locator.h"

QCoro::Task<std::optional<QVariantMap>> MediaInfoClient::getQuickMeta(QString path) {
  QCoro::Task<QuickMetaAnswer> asking = getQuickMetaWithin(std::move(path), std::chrono::milliseconds(-1));
  co_return (co_await std::move(asking)).meta;
}

QCoro::Task<MediaInfoClient::QuickMetaAnswer> MediaInfoClient::getQuickMetaWithin(QString path,
                                                                                 std::chrono::milliseconds limit) {
  HostChannels* channels = ServiceLocator::tryGet<HostChannels>();
  if (!channels) co_return QuickMetaAnswer{};
  try {
    engine::ValueMap arguments;
    arguments.emplace(std::string("path"), engine::Value(path.toStdString()));
    QFuture<engine::MethodResponse> reply = channels->mediaInfo().invoke(std::string("getQuickMeta"), arguments);
    // A reply that is already there is taken at once, with no watcher and no suspension.
    if (!reply.isFinished()) {
      QFutureWatcher<engine::MethodResponse> watcher;
      watcher.setFuture(reply);
      // A negative limit waits as long as it takes.
      const auto finished = co_await qCoro(&watcher, &QFutureWatcherBase::finished, limit);
      // Giving up drops the watcher but does not cancel the call, which may still finish later
      // with nobody listening.
      if (!finished) co_return QuickMetaAnswer{false, std::nullopt};
    }
    // result() blocks until the future is finished, so it must stay after the wait.
    const engine::MethodResponse response = reply.result();
    if (!response.isSuccess() || !response.result.is<engine::ValueMap>()) co_return QuickMetaAnswer{};
    co_return QuickMetaAnswer{true, channelValueToVariant(response.result).toMap()};
  } catch (...) {
    co_return QuickMetaAnswer{};
  }
}
