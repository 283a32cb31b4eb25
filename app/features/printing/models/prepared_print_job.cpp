/*
 * Checks whether the files of a finished print job are still on disk, and deletes them without
 * blocking the caller's thread. Both methods walk the same two path lists and leave the job object
 * itself unchanged.
 */
#include "app/features/printing/models/prepared_print_job.h"

#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <filesystem>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <thread>
#include <vector>

#include "app/core/services/print_file_cleanup.h"
#include "base/work_dir.h"

namespace {

bool existsAsAnything(const QString& path) {
  // The link itself is looked at, not its target, so a dangling symbolic link still counts as
  // existing.
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path.toStdString(), ec));
}

}  // namespace

bool PreparedPrintJob::isFilesValid() const {
  for (const QString& path : tempFiles)
    if (!existsAsAnything(path)) return false;
  for (const QString& path : pagePaths)
    if (!QFileInfo(path).isFile()) return false;
  return true;
}

QCoro::Task<void> PreparedPrintJob::cleanup() const {
  std::vector<std::filesystem::path> entries;
  for (const QString& path : pagePaths) entries.emplace_back(path.toStdString());
  for (const QString& path : tempFiles) entries.emplace_back(path.toStdString());
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> done = promise->future();
  promise->start();
  // The thread is detached, so it holds its own copies of the paths; finish() lets the awaiting
  // coroutine go on.
  std::thread([entries = std::move(entries), root = base::workDirPath(), promise] {
    printfiles::removePrintFiles(entries, root);
    promise->finish();
  }).detach();
  co_await done;
}
