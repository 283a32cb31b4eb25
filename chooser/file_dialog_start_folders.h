// Where a file dialog opens. Qt's dialog asks its folder on the window's
// thread, so a folder on a share that stopped answering would hold the window
// until the share answers: the folder is asked here first, on a worker and
// within a short limit, and a folder that does not answer in time, or is not
// a folder, gives way to the operator's Pictures folder (or the home folder).
//
//   FileDialogStartFolders starts;
//   const QString folder = co_await starts.resolve(request.startFolder);
//
// Called on the window's thread only.
#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <chrono>
#include <memory>

class FileWorkPool;

class FileDialogStartFolders {
 public:
  // Long enough for a share that answers, short enough that the operator
  // only waits a moment for a dialog.
  static constexpr std::chrono::seconds kLimit{2};

  FileDialogStartFolders();
  ~FileDialogStartFolders();
  FileDialogStartFolders(const FileDialogStartFolders&) = delete;
  FileDialogStartFolders& operator=(const FileDialogStartFolders&) = delete;

  // `wanted` itself when it is a folder that answered within the limit, else
  // the Pictures folder when it is one, else the home folder. Always an
  // absolute, clean path. A save dialog's suggested `fileName` is asked in
  // the folder too: Qt asks it on the window's thread as the dialog opens, and
  // a share's folder may answer while its files do not.
  QCoro::Task<QString> resolve(QString wanted, QString fileName = {});

 private:
  std::unique_ptr<FileWorkPool> looks_;
};
