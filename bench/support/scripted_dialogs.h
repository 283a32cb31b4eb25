// The benchmarks' file picker: opening files answers the prepared photos,
// every other question is cancelled.
#pragma once

#include <QStringList>

#include "app/shared/file_dialogs.h"

class ScriptedDialogs : public FileDialogs {
 public:
  explicit ScriptedDialogs(QStringList paths) : paths_(std::move(paths)) {}
  QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget>, OpenFilesRequest) override {
    co_return FileDialogAnswer::chosenPaths(paths_);
  }
  QCoro::Task<FileDialogAnswer> saveFile(QPointer<QWidget>, SaveFileRequest) override {
    co_return FileDialogAnswer::cancelled();
  }
  QCoro::Task<FileDialogAnswer> pickFolder(QPointer<QWidget>, PickFolderRequest) override {
    co_return FileDialogAnswer::cancelled();
  }

 private:
  QStringList paths_;
};
