#include "app/core/services/file_bytes.h"

#include <QFile>

Result<QByteArray> readFileBytes(const QString& path) {
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    QByteArray bytes = file.readAll();
    if (file.error() == QFileDevice::NoError) return Success{std::move(bytes)};
  }
  return Failure{FileSystemError(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString())};
}
