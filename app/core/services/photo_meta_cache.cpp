/*
 * Looks up cached picture metadata by a file name computed from the picture's path and
 * modification time. The folder from ensureCacheDir is passed to readEntry, which treats an empty
 * folder name as a miss, so a cache that cannot be made needs no special handling. A changed
 * picture has a new time and hence other entry names, which keeps old entries from being matched.
 */
#include "app/core/services/photo_meta_cache.h"

#include <QDir>
#include <QFile>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "base/work_dir.h"

namespace photometa {
namespace {

constexpr qint64 kMaxEntryBytes = 64 * 1024;

// The URL-safe alphabet has no slash, so a whole path fits into a single file name.
QString entryName(const QString& text, const char* suffix) {
  return QString::fromLatin1(text.toUtf8().toBase64(QByteArray::Base64UrlEncoding)) + QLatin1String(suffix);
}

}  // namespace

QString ensureCacheDir() {
  const std::filesystem::path base = base::ensurePrivateCacheDir();
  if (base.empty()) return {};
  const std::filesystem::path dir = base / "stickora_thumb_cache";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) return {};
  return QString::fromStdString(dir.string());
}

QString metaEntryName(const QString& path, qint64 modifiedMillis) {
  // For example, path "/a" with time 5 encodes "/a|5|meta" and gives "L2F8NXxtZXRh.json".
  return entryName(path + QLatin1Char('|') + QString::number(modifiedMillis) + QLatin1String("|meta"), ".json");
}

QString thumbEntryName(const QString& path, qint64 modifiedMillis) {
  return entryName(path + QLatin1Char('|') + QString::number(modifiedMillis) + QLatin1String("|256|60"), ".jpg");
}

std::optional<Entry> readEntry(const QString& cacheDir, const QString& path, qint64 modifiedMillis) {
  if (cacheDir.isEmpty()) return std::nullopt;
  const QDir dir(cacheDir);
  QFile file(dir.filePath(metaEntryName(path, modifiedMillis)));
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntryBytes) return std::nullopt;
  const QByteArray text = file.readAll();
  // With exceptions turned off, broken text yields a discarded value, which is_object() rejects
  // below.
  const auto json = nlohmann::json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
  // An entry that cannot be used is as good as none: the file is read anew.
  if (!json.is_object()) return std::nullopt;
  const auto width = json.find("width");
  const auto height = json.find("height");
  // A number written with a fraction, such as 4000.0, is not an integer here and makes the entry
  // unusable.
  if (width == json.end() || height == json.end() || !width->is_number_integer() || !height->is_number_integer())
    return std::nullopt;
  const int64_t w = width->get<int64_t>();
  const int64_t h = height->get<int64_t>();
  // Checked while still 64 bits wide, since the values are narrowed to int below.
  if (w <= 0 || h <= 0 || w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
    return std::nullopt;
  Entry entry;
  entry.meta.insert(QStringLiteral("width"), int(w));
  entry.meta.insert(QStringLiteral("height"), int(h));
  // Optional: a missing or non-integer time is left out, and the entry still counts.
  if (auto captured = json.find("capturedAtMillis"); captured != json.end() && captured->is_number_integer())
    entry.meta.insert(QStringLiteral("capturedAtMillis"), qint64(captured->get<int64_t>()));
  const QString thumb = dir.filePath(thumbEntryName(path, modifiedMillis));
  if (QFile::exists(thumb)) entry.thumbnailPath = thumb;
  return entry;
}

}  // namespace photometa
