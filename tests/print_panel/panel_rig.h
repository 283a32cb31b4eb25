// A print panel on the recording printing host of the panel state suites,
// shown at its 260 pixels, and a file dialog that answers as told.
#pragma once

#include <QPushButton>
#include <memory>

#include "app/core/services/service_locator.h"
#include "app/features/printing/presentation/print_sidebar.h"
#include "app/shared/file_dialogs.h"
#include "tests/print_panel_state/panel_fixture.h"
#include "tests/support/test_util.h"

namespace paneltest {

struct ScriptedDialogs : FileDialogs {
  FileDialogAnswer answer = FileDialogAnswer::cancelled();
  FileDialogAnswer folderAnswer = FileDialogAnswer::cancelled();
  int opened = 0;
  int foldersAsked = 0;
  QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget>, OpenFilesRequest) override {
    ++opened;
    co_return answer;
  }
  QCoro::Task<FileDialogAnswer> saveFile(QPointer<QWidget>, SaveFileRequest) override {
    co_return FileDialogAnswer::cancelled();
  }
  QCoro::Task<FileDialogAnswer> pickFolder(QPointer<QWidget>, PickFolderRequest) override {
    ++foldersAsked;
    co_return folderAnswer;
  }
};

struct PanelRig {
  PanelEnv env;
  ScriptedDialogs* dialogs = nullptr;
  // The window the panel stands in; without a layout, so the panel takes any width.
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  PrintSidebar* panel = nullptr;

  explicit PanelRig(std::chrono::milliseconds sourcesDecodeLimit = std::chrono::minutes(1)) : env(sourcesDecodeLimit) {
    auto owned = std::make_unique<ScriptedDialogs>();
    dialogs = owned.get();
    ServiceLocator::registerSingleton<FileDialogs>(std::move(owned));
  }

  // The panel with its loads answered.
  PrintSidebar& make(QList<ImageItem> images = {}, bool showOnlyPrintable = false,
                     std::function<void()> onToggle = {}) {
    panel = new PrintSidebar(std::move(images), showOnlyPrintable, std::move(onToggle), window.get(), env.clock);
    window->resize(PrintSidebar::kWidth, 1500);
    panel->resize(PrintSidebar::kWidth, 1500);
    window->show();
    if (!env.host.printers.empty())
      testutil::waitUntil([&] { return env.printing->paperCalls > 0 && !panel->state().loadingPapers(); });
    else
      testutil::waitUntil([&] { return env.host.calls("getPrintersWindows") > 0; });
    testutil::pump(50);
    return *panel;
  }

  PrintSidebarState& state() { return panel->state(); }

  // The panel goes before the registry it uses.
  ~PanelRig() { window.reset(); }
};

// The button of `parent` that reads `text`, or null.
inline QPushButton* buttonWithText(QWidget* parent, const QString& text) {
  for (QPushButton* b : parent->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace paneltest
