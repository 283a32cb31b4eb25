// Reading and writing a whole file as a Result, with the reason on failure.
#pragma once

#include <QByteArray>
#include <QString>

#include "app/core/models/result.h"

// The file's bytes, or a FileSystemError "Cannot read <path>: <reason>".
Result<QByteArray> readFileBytes(const QString& path);

// Writes `bytes` under a temporary name and renames it over `path`, so that a
// file of that name is always complete; a FileSystemError
// "Cannot write <path>: <reason>" on failure.
Result<void> writeFileBytes(const QString& path, const QByteArray& bytes);
