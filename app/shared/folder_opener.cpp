/*
 * Starts a detached program on a folder path and turns a failed start into a Failure that carries
 * the program name and the process's error text.
 */
#include "app/shared/folder_opener.h"

#include <QFileInfo>
#include <QProcess>

Result<void> FolderOpener::open(const QString& path, const QString& program) {
  QProcess process;
  process.setProgram(program);
  // Absolute, so a folder name starting with "-" cannot read as an option.
  process.setArguments({QFileInfo(path).absoluteFilePath()});
  // The program can outlive this call, so it is given none of the caller's streams.
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  if (!process.startDetached()) {
    return Failure{GenericError(QStringLiteral("Failed to open folder: cannot start %1: %2")
                                    .arg(program, process.errorString()))};
  }
  return Result<void>::success();
}
