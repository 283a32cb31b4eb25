#include "chooser/qt_file_dialogs.h"

#include <QSettings>
#include <filesystem>
#include <optional>

#include "base/work_dir.h"
#include "chooser/file_dialog_start_folders.h"
#include "chooser/kept_file_dialog.h"

struct QtFileDialogs::Ask {
  KeptFileDialog::Kind kind;
  KeptFileDialog::Ask settings;
};

namespace {

// The dialogs of a QtFileDialogs that went before the program (in tests):
// reachable, never deleted.
std::vector<KeptFileDialog*>& leftToTheProcessEnd() {
  static auto* left = new std::vector<KeptFileDialog*>;
  return *left;
}

// Qt's file dialogs restore, as they are made, the last folder, the recent
// folders and the side bar's places that any Qt program of the user saved;
// any of them may be on a share that stopped answering, and each is asked on
// the window's thread. Qt's own settings of this program are kept apart, in
// its own folder, where no file dialog ever saves them (none is ever
// destroyed), so nothing is restored.
void keepQtSettingsApart() {
  static const bool kept = [] {
    const std::optional<std::filesystem::path> config = base::configHome();
    const QString folder = QString::fromStdString(
        (config.value_or(std::filesystem::temp_directory_path()) / "Stickora" / "qt").string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    return true;
  }();
  (void)kept;
}

}  // namespace

QtFileDialogs::QtFileDialogs() : startFolders_(std::make_unique<FileDialogStartFolders>()) { keepQtSettingsApart(); }

QtFileDialogs::~QtFileDialogs() {
  for (KeptFileDialog* kept : kept_) leftToTheProcessEnd().push_back(kept);
}

// Not coroutines themselves: the asks are made here, outside any co_await
// expression, whose temporaries g++ 12 mishandles.
QCoro::Task<FileDialogAnswer> QtFileDialogs::openFiles(QPointer<QWidget> parent, OpenFilesRequest request) {
  Ask opening{KeptFileDialog::Kind::OpenFiles, {}};
  opening.settings.title = std::move(request.title);
  opening.settings.folder = std::move(request.startFolder);
  opening.settings.nameFilters = std::move(request.nameFilters);
  opening.settings.multiple = request.multiple;
  return ask(std::move(parent), std::move(opening));
}

QCoro::Task<FileDialogAnswer> QtFileDialogs::saveFile(QPointer<QWidget> parent, SaveFileRequest request) {
  Ask saving{KeptFileDialog::Kind::SaveFile, {}};
  saving.settings.title = std::move(request.title);
  saving.settings.folder = std::move(request.startFolder);
  saving.settings.nameFilters = std::move(request.nameFilters);
  saving.settings.fileName = std::move(request.fileName);
  saving.settings.defaultSuffix = std::move(request.defaultSuffix);
  return ask(std::move(parent), std::move(saving));
}

QCoro::Task<FileDialogAnswer> QtFileDialogs::pickFolder(QPointer<QWidget> parent, PickFolderRequest request) {
  Ask picking{KeptFileDialog::Kind::PickFolder, {}};
  picking.settings.title = std::move(request.title);
  picking.settings.folder = std::move(request.startFolder);
  return ask(std::move(parent), std::move(picking));
}

QCoro::Task<FileDialogAnswer> QtFileDialogs::ask(QPointer<QWidget> parent, Ask ask) {
  const bool overWindow = !parent.isNull();
  const QString wanted = ask.settings.folder.isEmpty() ? lastFolder_ : ask.settings.folder;
  QCoro::Task<QString> resolving = startFolders_->resolve(wanted, ask.settings.fileName);
  ask.settings.folder = co_await std::move(resolving);
  // The screen that asked went while its folder was asked.
  if (overWindow && !parent) co_return FileDialogAnswer::cancelled();

  // A dialog whose gatherer may still wait in a file is left to finish.
  KeptFileDialog* dialog = nullptr;
  for (KeptFileDialog* kept : kept_)
    if (kept->kind() == ask.kind && kept->isFree()) {
      dialog = kept;
      break;
    }
  if (!dialog) {
    dialog = new KeptFileDialog(ask.kind, ask.settings.folder);
    kept_.push_back(dialog);
  }
  ask.settings.outer = outer_;
  ask.settings.outerArea = outerArea_;
  QCoro::Task<FileDialogAnswer> asking = dialog->ask(std::move(parent), std::move(ask.settings));
  const FileDialogAnswer answer = co_await std::move(asking);
  lastFolder_ = dialog->lastFolder();
  co_return answer;
}
