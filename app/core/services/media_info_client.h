// The host's quick picture metadata (size and capture time, read from the
// file's headers without decoding) over `media_info_channel`.
#pragma once

#include <QString>
#include <QVariantMap>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class MediaInfoClient {
 public:
  MediaInfoClient() = delete;

  // The host's reply map ("width", "height", and "capturedAtMillis" when
  // known), keys as texts and values as the channel delivered them. nullopt for
  // a null reply, an error, a missing handler or no host channels at all;
  // nothing is logged.
  static QCoro::Task<std::optional<QVariantMap>> getQuickMeta(QString path);

  struct QuickMetaAnswer {
    bool answered = true;  // false: the host gave no answer within the limit
    std::optional<QVariantMap> meta;
  };
  // As getQuickMeta, waiting for the host no longer than `limit`: a file that
  // never answers (a pipe, a share that stopped answering) holds the host's
  // worker, not the caller.
  static QCoro::Task<QuickMetaAnswer> getQuickMetaWithin(QString path, std::chrono::milliseconds limit);
};
