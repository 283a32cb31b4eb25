// Shows a folder in the desktop's file manager.
#pragma once

#include <QString>
#include <QStringList>

#include "app/core/models/result.h"

class FolderOpener {
 public:
  FolderOpener() = delete;

  // Starts `program` (the desktop's opener, xdg-open) with the folder's
  // absolute path as its only argument: no shell, no input, output discarded,
  // and not waited for; its exit code does not matter. Failure only when the
  // program cannot be started.
  static Result<void> open(const QString& path, const QString& program = QStringLiteral("xdg-open"));
};
