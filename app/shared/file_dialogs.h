// The file dialogs of the screens: open files, save a file, pick a folder.
//
// Each call shows a dialog over the window of `parent`, which takes no input
// meanwhile, and answers once it closes, without blocking the event loop. The
// dialog runs in a process of its own (ChooserFileDialogs), so nothing of it
// waits on the window's thread for a folder that may not answer (a share
// that stopped answering). A screen asks through FileDialogs::current(), so
// tests put a scripted stand-in in its place by registering it.
//
//   PickFolderRequest request{title, start};
//   QCoro::Task<FileDialogAnswer> picking = FileDialogs::current().pickFolder(this, std::move(request));
//   const FileDialogAnswer answer = co_await std::move(picking);  // named: no temporaries in a co_await
//   if (answer.chosen()) use(answer.paths.front());
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

struct FileDialogAnswer {
  enum class Status {
    Chosen,       // `paths` holds at least one path
    Cancelled,    // the operator closed the dialog without a choice
    Unavailable,  // the dialog could not be shown
  };
  Status status = Status::Cancelled;
  QStringList paths;

  bool chosen() const { return status == Status::Chosen && !paths.isEmpty(); }
  static FileDialogAnswer chosenPaths(QStringList paths) { return {Status::Chosen, std::move(paths)}; }
  static FileDialogAnswer cancelled() { return {Status::Cancelled, {}}; }
  static FileDialogAnswer unavailable() { return {Status::Unavailable, {}}; }
};

struct OpenFilesRequest {
  QString title;
  // Empty: where the last dialog was closed.
  QString startFolder;
  // Qt name filters, for example "Pictures (*.jpg *.png)"; empty: every file.
  QStringList nameFilters;
  bool multiple = false;
};

struct SaveFileRequest {
  QString title;
  // Empty: where the last dialog was closed.
  QString startFolder;
  QString fileName;
  QStringList nameFilters;
  // Added when the typed name has no suffix, for example "png".
  QString defaultSuffix;
};

struct PickFolderRequest {
  QString title;
  // Empty: where the last dialog was closed.
  QString startFolder;
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  virtual QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget> parent, OpenFilesRequest request) = 0;
  virtual QCoro::Task<FileDialogAnswer> saveFile(QPointer<QWidget> parent, SaveFileRequest request) = 0;
  virtual QCoro::Task<FileDialogAnswer> pickFolder(QPointer<QWidget> parent, PickFolderRequest request) = 0;

  // The registered dialogs, else the chooser process beside the program.
  static FileDialogs& current();
};
