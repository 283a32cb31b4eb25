/*
 * Wraps whole-file reading and writing in a Result. A failed read carries Qt's own error text; a
 * failed write is logged in the system's words and answered with a translated reason chosen from
 * its error code.
 */
#include "app/core/services/file_bytes.h"

#include <QFile>
#include <cerrno>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "base/whole_file.h"

Result<QByteArray> readFileBytes(const QString& path) {
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    QByteArray bytes = file.readAll();
    // readAll() also returns what it got before an error, so the error decides: a partial read
    // fails, while an empty file succeeds with no bytes.
    if (file.error() == QFileDevice::NoError) return Success{std::move(bytes)};
  }
  return Failure{FileSystemError(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString())};
}

Result<void> writeFileBytes(const QString& path, const QByteArray& bytes) {
  base::FileWriteError error;
  if (base::replaceFile(QFile::encodeName(path).toStdString(), std::string_view(bytes.constData(), size_t(bytes.size())),
                        &error))
    return Result<void>::success();
  // The system's words name the temporary file: for the log, not the operator.
  AppConsole::print(QStringLiteral("ERROR: cannot write ") + path + QStringLiteral(": ") +
                    QString::fromStdString(error.text));
  return Failure{FileSystemError(writeFailureMessage(path, error))};
}

QString writeFailureReason(const base::FileWriteError& error) {
  if (error.noSpace()) return loc::tr("אין מספיק מקום פנוי בדיסק");
  if (error.code == EISDIR) return loc::tr("קיימת תיקייה בשם זה");
  // A read-only file system (EROFS) is told as missing permission too.
  if (error.code == EACCES || error.code == EPERM || error.code == EROFS) return loc::tr("אין הרשאת כתיבה לתיקייה");
  if (error.code == ENOENT) return loc::tr("התיקייה אינה קיימת");
  // Codes not matched above, such as EIO, end here.
  return loc::tr("הכתיבה לדיסק נכשלה");
}

QString writeFailureMessage(const QString& path, const base::FileWriteError& error) {
  return loc::tr("לא ניתן לכתוב את {0}: {1}", loc::isolatedPath(path), writeFailureReason(error));
}
