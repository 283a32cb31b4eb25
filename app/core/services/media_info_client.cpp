#include "app/core/services/media_info_client.h"

#include <qcoro/qcorofuture.h>

#include "app/core/services/channel_variant.h"
#include "app/core/services/host_channels.h"
#include "app/core/services/service_locator.h"

QCoro::Task<std::optional<QVariantMap>> MediaInfoClient::getQuickMeta(QString path) {
  HostChannels* channels = ServiceLocator::tryGet<HostChannels>();
  if (!channels) co_return std::nullopt;
  try {
    engine::ValueMap arguments;
    arguments.emplace(std::string("path"), engine::Value(path.toStdString()));
    QFuture<engine::MethodResponse> reply = channels->mediaInfo().invoke(std::string("getQuickMeta"), arguments);
    const engine::MethodResponse response = co_await reply;
    if (!response.isSuccess() || !response.result.is<engine::ValueMap>()) co_return std::nullopt;
    co_return channelValueToVariant(response.result).toMap();
  } catch (...) {
    co_return std::nullopt;
  }
}
