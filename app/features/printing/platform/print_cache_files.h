// File work of the print caches and print folders: stamps, folders, copies
// that never leave a half-written file, and the pruning of the caches.
//
// Deletions go through printfiles::removePrintFiles, so nothing outside the
// per-user working folder is deleted and no symbolic link is followed.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QStringList>
#include <QString>
#include <filesystem>

#include "app/features/printing/domain/print_cache_keys.h"

class PrintCacheFiles {
 public:
  PrintCacheFiles() = delete;

  // Cached files older than this are deleted by the next pruning (6 hours).
  static constexpr qint64 kMaxAgeMs = qint64(6) * 60 * 60 * 1000;

  static FileStamp stampOf(const QString& path);
  // The stamp of each path ("" left out). Asks the file system: for a worker.
  static FileStamps stampsOf(const QStringList& paths);
  static bool isFile(const QString& path);
  // The hash of a file's content as the page cache records it (SHA-256,
  // hexadecimal); empty when the file cannot be read.
  static QByteArray contentHashOf(const QString& path);
  // The file beside a cached page that holds the hash of its content.
  static QString pageHashFile(const QString& cachedPage);
  // `page` written into the page cache as `cachedPage`, with the hash of what
  // was written beside it. False on any failure.
  static bool storeCachedPage(const QString& page, const QString& cachedPage);
  // The cached page written to `page` when its content still has the hash
  // recorded when it was stored: a page changed since (damaged, replaced, or
  // stored without a hash) is not used, so it is rendered again.
  static bool takeCachedPage(const QString& cachedPage, const QString& page);

  // The folder exists (made with its parents when missing) and is a folder.
  static bool ensureFolder(const QString& path);

  // A new folder `workDir`/<prefix><ms>, where ms starts at `clockMs` and goes
  // up until the name is free, so two prints never share a folder; marked as
  // this run's (base/run_owner.h). Empty when it cannot be made.
  static QString createPrintFolder(const QString& workDir, const QString& prefix, qint64 clockMs);

  // Written to a temporary name beside `path` and renamed over it, so a
  // reader never sees a partial file. False on any failure.
  static bool writeReplacing(const QString& path, const QByteArray& bytes);
  static bool copyReplacing(const QString& from, const QString& to);

  // In `folder` (not its sub-folders): files ending with `ext` older than
  // kMaxAgeMs at `nowMs` (ms since the epoch) are deleted, then the oldest
  // of the rest beyond `maxEntries`. Only inside `root`. Returns the number
  // of files deleted; every error is ignored.
  static int prune(const QString& folder, const QString& ext, int maxEntries, qint64 nowMs,
                   const std::filesystem::path& root);
};
