#include "app/core/services/file_bytes.h"

#include <QFile>

#include "base/whole_file.h"

Result<QByteArray> readFileBytes(const QString& path) {
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    QByteArray bytes = file.readAll();
    if (file.error() == QFileDevice::NoError) return Success{std::move(bytes)};
  }
  return Failure{FileSystemError(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString())};
}

Result<void> writeFileBytes(const QString& path, const QByteArray& bytes) {
  base::FileWriteError error;
  if (base::replaceFile(path.toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())), &error))
    return Result<void>::success();
  return Failure{FileSystemError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") +
                                 QString::fromStdString(error.text))};
}
