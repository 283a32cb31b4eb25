#include "chooser/file_dialog_start_folders.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <optional>

#include "app/core/services/file_work_pool.h"

namespace {

// A folder the dialog can list, where `fileName`, when given, answers too
// (whether it is there or not). Asks the file system: only on a worker.
bool isListableFolder(const QString& path, const QString& fileName) {
  const QFileInfo info(path);
  if (!info.isDir() || !info.isReadable() || !info.isExecutable()) return false;
  if (!fileName.isEmpty()) (void)QFileInfo::exists(QDir(path).filePath(fileName));
  return true;
}

}  // namespace

FileDialogStartFolders::FileDialogStartFolders()
    // Two threads: one folder that stopped answering leaves the other for
    // the Pictures folder.
    : looks_(std::make_unique<FileWorkPool>(FileWorkLane::DialogStart, kLimit)) {}

FileDialogStartFolders::~FileDialogStartFolders() = default;

QCoro::Task<QString> FileDialogStartFolders::resolve(QString wanted, QString fileName) {
  QStringList candidates;
  // Made absolute without asking the file system.
  if (!wanted.isEmpty()) candidates << QDir::cleanPath(QDir::current().absoluteFilePath(wanted));
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty()) candidates << QDir::cleanPath(pictures);
  for (const QString& folder : candidates) {
    // Named: g++ 12 mishandles temporaries inside a co_await expression.
    QFuture<std::optional<bool>> looking =
        looks_->run(folder, [folder, fileName] { return isListableFolder(folder, fileName); });
    const std::optional<bool> listable = co_await looking;
    if (listable.value_or(false)) co_return folder;
  }
  co_return QDir::homePath();
}
