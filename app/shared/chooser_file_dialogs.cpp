/*
 * Turns the three kinds of file request into one common chooser request and has a separate process
 * answer it. Each public method fills in only the fields its kind uses; ask() then adds the
 * language, theme, font and window, starts a run and suspends until its answer comes. The folder a
 * run ends in is remembered across all three kinds.
 */
#include "app/shared/chooser_file_dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <memory>

#include "app/core/localization/app_locale.h"
#include "app/core/theme/app_theme.h"
#include "app/shared/chooser_run.h"

ChooserFileDialogs::ChooserFileDialogs(QString program, QStringList arguments)
    : program_(std::move(program)), arguments_(std::move(arguments)) {}

QString ChooserFileDialogs::besideTheProgram() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("stickora-chooser"));
}

// Not coroutines themselves: the requests are made here, outside any
// co_await expression, whose temporaries g++ 12 mishandles.
QCoro::Task<FileDialogAnswer> ChooserFileDialogs::openFiles(QPointer<QWidget> parent, OpenFilesRequest request) {
  ChooserRequest opening;
  opening.kind = ChooserRequest::Kind::OpenFiles;
  opening.title = std::move(request.title);
  opening.startFolder = std::move(request.startFolder);
  opening.nameFilters = std::move(request.nameFilters);
  opening.multiple = request.multiple;
  return ask(std::move(parent), std::move(opening));
}

QCoro::Task<FileDialogAnswer> ChooserFileDialogs::saveFile(QPointer<QWidget> parent, SaveFileRequest request) {
  ChooserRequest saving;
  saving.kind = ChooserRequest::Kind::SaveFile;
  saving.title = std::move(request.title);
  saving.startFolder = std::move(request.startFolder);
  saving.nameFilters = std::move(request.nameFilters);
  saving.fileName = std::move(request.fileName);
  saving.defaultSuffix = std::move(request.defaultSuffix);
  return ask(std::move(parent), std::move(saving));
}

QCoro::Task<FileDialogAnswer> ChooserFileDialogs::pickFolder(QPointer<QWidget> parent, PickFolderRequest request) {
  ChooserRequest picking;
  picking.kind = ChooserRequest::Kind::PickFolder;
  picking.title = std::move(request.title);
  picking.startFolder = std::move(request.startFolder);
  return ask(std::move(parent), std::move(picking));
}

// The parameters are taken by value because they must live in the coroutine's frame across the
// wait. This object must outlive the wait too, since lastFolder_ is written afterwards; the window
// is not touched again after it.
QCoro::Task<FileDialogAnswer> ChooserFileDialogs::ask(QPointer<QWidget> parent, ChooserRequest request) {
  QWidget* window = parent ? parent->window() : nullptr;
  // A folder named by the caller wins; the remembered one only fills a gap.
  if (request.startFolder.isEmpty()) request.startFolder = lastFolder_;
  request.english = AppLocale::isEnglish();
  request.dark = AppTheme::of(window).isDark();
  request.font = QApplication::font().toString();
  if (window) {
    request.window = window->winId();
    // The window's area without its frame, in global coordinates, since another process has to
    // place itself by it.
    request.area = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
  }
  auto run = std::make_unique<ChooserRun>(program_, arguments_, kSilenceLimit);
  QFuture<FileDialogAnswer> answering = run->start(window, request);
  const FileDialogAnswer answer = co_await answering;
  // A run that reports no folder leaves the earlier one in place.
  if (!run->lastFolder().isEmpty()) lastFolder_ = run->lastFolder();
  co_return answer;
}
