// The read-only metadata cache of picture files: entries named from a file's
// path and modification time, in "stickora_thumb_cache" of the per-user private
// cache folder. The application reads entries but never writes them.
#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace photometa {

// The cache folder, created (private to the user) when missing; empty when it
// cannot be made.
QString ensureCacheDir();

// Entry file names: base64url (padded) of the UTF-8 of "<path>|<millis>|meta"
// plus ".json", and of "<path>|<millis>|256|60" plus ".jpg".
QString metaEntryName(const QString& path, qint64 modifiedMillis);
QString thumbEntryName(const QString& path, qint64 modifiedMillis);

struct Entry {
  QVariantMap meta;                     // "width", "height", "capturedAtMillis"
  std::optional<QString> thumbnailPath;  // the thumbnail entry, when it exists
};

// The entry of a file; nullopt when there is none or it is not a JSON object
// with positive integer "width" and "height".
std::optional<Entry> readEntry(const QString& cacheDir, const QString& path, qint64 modifiedMillis);

}  // namespace photometa
