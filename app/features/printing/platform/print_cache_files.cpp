/*
 * Does the disk work behind the print caches and print folders. Storing a page writes it with a
 * hash of its bytes beside it, and taking it back writes the page out only if that hash still
 * matches. Print folders get a fresh name and a mark of this run, and pruning removes files by age
 * first and then by number. Failures come back as false, empty or zero values.
 */
#include "app/features/printing/platform/print_cache_files.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "app/core/services/file_bytes.h"
#include "app/core/services/print_file_cleanup.h"
#include "base/run_owner.h"

namespace fs = std::filesystem;

namespace {

qint64 msSinceEpoch(fs::file_time_type time) {
  // The file clock may count from another epoch than the system clock, so the time is converted
  // before it is compared with nowMs.
  const auto system = std::chrono::file_clock::to_sys(time);
  return std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
}

QByteArray contentHash(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

}  // namespace

FileStamp PrintCacheFiles::stampOf(const QString& path) {
  if (path.isEmpty()) return {};
  std::error_code ec;
  const fs::path p = path.toStdString();
  const auto size = fs::file_size(p, ec);
  if (ec) return {};
  const auto time = fs::last_write_time(p, ec);
  // The size is kept even when the time cannot be read; the time is then 0.
  if (ec) return {static_cast<qint64>(size), 0};
  return {static_cast<qint64>(size), msSinceEpoch(time)};
}

FileStamps PrintCacheFiles::stampsOf(const QStringList& paths) {
  FileStamps stamps;
  for (const QString& path : paths)
    if (!path.isEmpty() && !stamps.contains(path)) stamps.insert(path, stampOf(path));
  return stamps;
}

bool PrintCacheFiles::isFile(const QString& path) {
  std::error_code ec;
  return !path.isEmpty() && fs::is_regular_file(path.toStdString(), ec);
}

QByteArray PrintCacheFiles::contentHashOf(const QString& path) {
  const std::optional<QByteArray> bytes = readFileBytes(path).data();
  return bytes ? contentHash(*bytes) : QByteArray();
}

QString PrintCacheFiles::pageHashFile(const QString& cachedPage) { return cachedPage + QStringLiteral(".sha256"); }

bool PrintCacheFiles::storeCachedPage(const QString& page, const QString& cachedPage) {
  // The hash is taken from these bytes in memory, not from a second read, so it describes exactly
  // what is written.
  const std::optional<QByteArray> bytes = readFileBytes(page).data();
  if (!bytes) return false;
  // The page first: a hash with no page, or an old page beside a new hash,
  // only makes the next print render that page again.
  return writeReplacing(cachedPage, *bytes) && writeReplacing(pageHashFile(cachedPage), contentHash(*bytes));
}

bool PrintCacheFiles::takeCachedPage(const QString& cachedPage, const QString& page) {
  const std::optional<QByteArray> recorded = readFileBytes(pageHashFile(cachedPage)).data();
  if (!recorded || recorded->isEmpty()) return false;
  const std::optional<QByteArray> bytes = readFileBytes(cachedPage).data();
  // The bytes checked are the bytes written: a change after the check cannot reach the print.
  return bytes && contentHash(*bytes) == *recorded && writeReplacing(page, *bytes);
}

bool PrintCacheFiles::ensureFolder(const QString& path) {
  if (path.isEmpty()) return false;
  std::error_code ec;
  fs::create_directories(path.toStdString(), ec);
  // This check alone decides: a folder that was already there passes, and a file at that path does
  // not.
  return fs::is_directory(path.toStdString(), ec);
}

QString PrintCacheFiles::createPrintFolder(const QString& workDir, const QString& prefix, qint64 clockMs) {
  std::error_code ec;
  fs::create_directories(workDir.toStdString(), ec);
  for (qint64 ms = clockMs; ms < clockMs + 1000; ++ms) {
    const fs::path folder = fs::path(workDir.toStdString()) / (prefix + QString::number(ms)).toStdString();
    // create_directory gives false without an error when the folder exists, and the next
    // millisecond is tried: with 5000 and 5001 taken, clockMs 5000 ends at 5002. A real error
    // stops the search, as do 1000 taken names.
    if (fs::create_directory(folder, ec)) {
      // Marked as this run's, so that another copy's start leaves it alone.
      if (base::markFolderAsThisRuns(folder)) return QString::fromStdString(folder.string());
      fs::remove(folder, ec);
      return {};
    }
    if (ec) return {};
  }
  return {};
}

bool PrintCacheFiles::writeReplacing(const QString& path, const QByteArray& bytes) {
  return writeFileBytes(path, bytes).isSuccess();
}

bool PrintCacheFiles::copyReplacing(const QString& from, const QString& to) {
  const Result<QByteArray> bytes = readFileBytes(from);
  return bytes.isSuccess() && writeFileBytes(to, *bytes.data()).isSuccess();
}

int PrintCacheFiles::prune(const QString& folder, const QString& ext, int maxEntries, qint64 nowMs,
                           const fs::path& root) {
  try {
    std::error_code ec;
    const fs::path dir = folder.toStdString();
    if (!fs::is_directory(dir, ec)) return 0;
    const std::string suffix = ext.toStdString();
    std::vector<fs::path> expired;
    std::vector<std::pair<qint64, fs::path>> kept;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& path = it->path();
      const std::string name = path.filename().string();
      if (!it->is_regular_file(ec) || ec || name.size() < suffix.size() ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        // The entry is skipped, and the error is cleared because the loop ends on one that is set.
        ec.clear();
        continue;
      }
      const auto time = fs::last_write_time(path, ec);
      if (ec) {
        ec.clear();
        continue;
      }
      const qint64 mtime = msSinceEpoch(time);
      // A file exactly six hours old stays, as does one dated after nowMs.
      if (nowMs - mtime > kMaxAgeMs) {
        expired.push_back(path);
      } else {
        kept.emplace_back(mtime, path);
      }
    }
    // Deleted only after the walk, so the folder does not change under the iterator; expired files
    // do not count towards maxEntries.
    int removed = printfiles::removePrintFiles(expired, root);
    if (kept.size() > static_cast<size_t>(std::max(0, maxEntries))) {
      // Pairs sort by time first, so the oldest lead: with 5 files kept and maxEntries 3, indexes
      // 0 and 1 are deleted.
      std::sort(kept.begin(), kept.end());
      std::vector<fs::path> oldest;
      for (size_t i = 0; i < kept.size() - static_cast<size_t>(maxEntries); ++i) oldest.push_back(kept[i].second);
      removed += printfiles::removePrintFiles(oldest, root);
    }
    return removed;
  } catch (...) {
    return 0;
  }
}
