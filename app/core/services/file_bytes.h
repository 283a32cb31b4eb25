// Reading and writing a whole file as a Result, with the reason on failure.
#pragma once

#include <QByteArray>
#include <QString>

#include "app/core/models/result.h"

namespace base {
struct FileWriteError;
}

// The file's bytes, or a FileSystemError "Cannot read <path>: <reason>".
Result<QByteArray> readFileBytes(const QString& path);

// Writes `bytes` under a temporary name and renames it over `path`, so that a
// file of that name is always complete. On failure a FileSystemError whose
// message names `path` (never the temporary file) with the reason, in the
// interface's language; the system's own words go to the console.
Result<void> writeFileBytes(const QString& path, const QByteArray& bytes);

// Why a whole-file write failed, in the interface's language: a folder of that
// name, no permission, a full disk, or a failed write.
QString writeFailureReason(const base::FileWriteError& error);

// "Cannot write <path>: <reason>", the path isolated, in the interface's language.
QString writeFailureMessage(const QString& path, const base::FileWriteError& error);
