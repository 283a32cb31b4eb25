// Helpers of the home screen's action suites: a file picker whose answers the
// test sets, and the message bar's text taken one message at a time.
#pragma once

#include <QList>
#include <QStringList>

#include "app/shared/file_dialogs.h"
#include "tests/support/test_util.h"

class QWidget;

namespace hometest {

class ScriptedFileDialogs : public FileDialogs {
 public:
  QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget> parent, OpenFilesRequest request) override;
  QCoro::Task<FileDialogAnswer> saveFile(QPointer<QWidget>, SaveFileRequest) override;
  QCoro::Task<FileDialogAnswer> pickFolder(QPointer<QWidget>, PickFolderRequest) override;

  // The answer of the next openFiles: cancelled when none is set.
  FileDialogAnswer next = FileDialogAnswer::cancelled();
  QList<OpenFilesRequest> requests;
};

// Registers a scripted picker and answers it.
ScriptedFileDialogs& installScriptedDialogs();

// Waits for the message bar of `anchor`'s window, answers its text and removes
// it, so that the next message is read alone. Empty when none comes.
QString takeMessage(QWidget* anchor, int timeoutMs = testutil::kRealWorkMs);

}  // namespace hometest
