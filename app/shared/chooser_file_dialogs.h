// The program's file dialogs: each ask is shown by the chooser process
// (bin/stickora-chooser, Qt's file dialog in the program's language and
// theme, over the program's window) while the window waits without waiting.
// Qt's dialog asks the disk on the thread that shows it, in places no
// program can unhook; in a process of its own, a folder that stops answering
// holds only the chooser, and the operator can end it from the window.
//
//   ServiceLocator::registerSingleton<FileDialogs>(
//       std::make_unique<ChooserFileDialogs>(ChooserFileDialogs::besideTheProgram()));
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

#include "app/shared/chooser_request.h"
#include "app/shared/file_dialogs.h"

class ChooserFileDialogs : public FileDialogs {
 public:
  // A chooser that has not reported for this long is caught in a folder that
  // does not answer, and the window says so.
  static constexpr std::chrono::seconds kSilenceLimit{2};

  // `program` started with `arguments` for each ask.
  explicit ChooserFileDialogs(QString program, QStringList arguments = {});

  // The chooser installed beside the running program.
  static QString besideTheProgram();

  QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget> parent, OpenFilesRequest request) override;
  QCoro::Task<FileDialogAnswer> saveFile(QPointer<QWidget> parent, SaveFileRequest request) override;
  QCoro::Task<FileDialogAnswer> pickFolder(QPointer<QWidget> parent, PickFolderRequest request) override;

 private:
  QCoro::Task<FileDialogAnswer> ask(QPointer<QWidget> parent, ChooserRequest request);

  const QString program_;
  const QStringList arguments_;
  QString lastFolder_;  // where the last chooser was closed
};
