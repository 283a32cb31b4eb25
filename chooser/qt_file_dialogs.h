// Qt's file dialogs, one kept for each kind and shown again for the next ask
// (KeptFileDialog says why), awaited through their finished signal. The
// chooser process shows its one dialog through it.
//
//   QtFileDialogs dialogs;
//   QCoro::Task<FileDialogAnswer> opening = dialogs.openFiles(nullptr, request);
//   const FileDialogAnswer answer = co_await std::move(opening);
//   remember(dialogs.lastFolder());
#pragma once

#include <QPointer>
#include <QWindow>
#include <memory>
#include <vector>

#include "app/shared/file_dialogs.h"

class FileDialogStartFolders;
class KeptFileDialog;

class QtFileDialogs : public FileDialogs {
 public:
  QtFileDialogs();
  // Not while an ask is under way. Its dialogs are left to the process's end.
  ~QtFileDialogs() override;
  QtFileDialogs(const QtFileDialogs&) = delete;
  QtFileDialogs& operator=(const QtFileDialogs&) = delete;

  QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget> parent, OpenFilesRequest request) override;
  QCoro::Task<FileDialogAnswer> saveFile(QPointer<QWidget> parent, SaveFileRequest request) override;
  QCoro::Task<FileDialogAnswer> pickFolder(QPointer<QWidget> parent, PickFolderRequest request) override;

  // A window of another process that the dialogs stay over when they are
  // asked with no parent widget (the program's window, seen by the chooser).
  // `area`: its place on the screen, which a window of another process does not tell.
  void setOuterWindow(QWindow* window, const QRect& area) {
    outer_ = window;
    outerArea_ = area;
  }
  // The folder the last dialog showed when it closed; empty before.
  const QString& lastFolder() const { return lastFolder_; }

 private:
  struct Ask;
  QCoro::Task<FileDialogAnswer> ask(QPointer<QWidget> parent, Ask ask);

  std::unique_ptr<FileDialogStartFolders> startFolders_;
  std::vector<KeptFileDialog*> kept_;  // never deleted
  QPointer<QWindow> outer_;
  QRect outerArea_;
  QString lastFolder_;  // where the last dialog was closed
};
