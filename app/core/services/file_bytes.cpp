#include "app/core/services/file_bytes.h"

#include <QFile>
#include <QSaveFile>

Result<QByteArray> readFileBytes(const QString& path) {
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    QByteArray bytes = file.readAll();
    if (file.error() == QFileDevice::NoError) return Success{std::move(bytes)};
  }
  return Failure{FileSystemError(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString())};
}

Result<void> writeFileBytes(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
    return Result<void>::success();
  const QString why = file.errorString();
  file.cancelWriting();
  return Failure{FileSystemError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + why)};
}
