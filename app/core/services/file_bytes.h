// Reading a whole file as a Result, with the operator-readable reason on failure.
#pragma once

#include <QByteArray>
#include <QString>

#include "app/core/models/result.h"

// The file's bytes, or a FileSystemError "Cannot read <path>: <reason>".
Result<QByteArray> readFileBytes(const QString& path);
