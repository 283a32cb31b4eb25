// A file-dialog stand-in for tests: each kind of dialog answers what the test
// set (cancelled until then) and the requests it got are kept, in order.
#pragma once

#include <memory>
#include <vector>

#include "app/core/services/service_locator.h"
#include "app/shared/file_dialogs.h"
#include "chooser/qt_file_dialogs.h"

namespace testutil {

class ScriptedFileDialogs : public FileDialogs {
 public:
  FileDialogAnswer open = FileDialogAnswer::cancelled();
  FileDialogAnswer save = FileDialogAnswer::cancelled();
  std::vector<OpenFilesRequest> openRequests;
  std::vector<SaveFileRequest> saveRequests;
  // Shows Qt's own save dialog instead of answering: for tests of the dialog as the operator meets it.
  bool realSaveDialog = false;

  QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget>, OpenFilesRequest request) override {
    openRequests.push_back(request);
    co_return open;
  }
  QCoro::Task<FileDialogAnswer> saveFile(QPointer<QWidget> parent, SaveFileRequest request) override {
    saveRequests.push_back(request);
    if (realSaveDialog) {
      QtFileDialogs qt;
      co_return co_await qt.saveFile(parent, request);
    }
    co_return save;
  }
  QCoro::Task<FileDialogAnswer> pickFolder(QPointer<QWidget>, PickFolderRequest) override {
    co_return FileDialogAnswer::cancelled();
  }

  // Registers a new stand-in as the application's dialogs and answers it.
  static ScriptedFileDialogs& install() {
    auto owned = std::make_unique<ScriptedFileDialogs>();
    ScriptedFileDialogs& dialogs = *owned;
    ServiceLocator::registerSingleton<FileDialogs>(std::move(owned));
    return dialogs;
  }
};

}  // namespace testutil
