#include "app/shared/file_dialogs.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <dirent.h>
#include <sys/stat.h>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/service_locator.h"

namespace {

// The files of `folder` that match `filters` and whose names are not UTF-8
// text, as far as they can be shown (each undecodable byte as U+FFFD).
QStringList unreadableNames(const QString& folder, const QStringList& filters) {
  QStringList names;
  const QByteArray path = QFile::encodeName(folder);
  DIR* dir = ::opendir(path.constData());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    const QString shown = QString::fromUtf8(name);
    if (shown.toUtf8() == name) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    if (filters.isEmpty() || QDir::match(filters, shown)) names << shown;
  }
  ::closedir(dir);
  names.sort();
  return names;
}

// Under the file list of Qt's dialog: Qt leaves out every file whose name is
// not UTF-8 text, and no path this program holds can name such a file, so the
// operator is told which files of the shown folder are missing and why.
class UnreadableNamesNotice : public QLabel {
 public:
  UnreadableNamesNotice(QFileDialog* dialog, QStringList filters) : QLabel(dialog), filters_(std::move(filters)) {
    setObjectName(QStringLiteral("unreadableNames"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    hide();
    pool_.setMaxThreadCount(1);
    connect(&watcher_, &QFutureWatcher<QStringList>::finished, this, [this] { show(watcher_.result()); });
  }
  ~UnreadableNamesNotice() override { pool_.waitForDone(); }

  // A folder on a slow stick is read off the window's thread.
  void scan(const QString& folder) {
    if (folder == folder_) return;
    folder_ = folder;
    watcher_.setFuture(QtConcurrent::run(&pool_, unreadableNames, folder, filters_));
  }

 private:
  void show(const QStringList& names) {
    setVisible(!names.isEmpty());
    if (names.isEmpty()) return;
    constexpr int kListed = 5;
    QStringList listed;
    for (const QString& name : names.mid(0, kListed)) listed << loc::isolated(name);
    QString list = listed.join(QStringLiteral(", "));
    if (names.size() > kListed) list += QStringLiteral(", …");
    setText(loc::tr("לא מוצגים כאן כי שמם אינו קריא: {0}. יש לשנות את שם הקבצים כדי לבחור בהם.", {list}));
  }

  QStringList filters_;
  QString folder_;
  QThreadPool pool_;
  QFutureWatcher<QStringList> watcher_;
};

// The notice below Qt's own dialog, following the folder it shows. A dialog of
// the desktop's has its own listing and no room for it.
void addUnreadableNamesNotice(QFileDialog* dialog, const QStringList& nameFilters) {
  auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
  auto* model = dialog->findChild<QFileSystemModel*>();
  if (!grid || !model) return;
  // "Pictures (*.jpg *.png)" or "*.jpg *.png": the patterns.
  QStringList patterns;
  for (QString filter : nameFilters) {
    const qsizetype open = filter.indexOf(QLatin1Char('(')), close = filter.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open) filter = filter.mid(open + 1, close - open - 1);
    patterns << filter.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  }
  auto* notice = new UnreadableNamesNotice(dialog, patterns);
  grid->addWidget(notice, grid->rowCount(), 0, 1, grid->columnCount());
  QObject::connect(model, &QFileSystemModel::rootPathChanged, notice, &UnreadableNamesNotice::scan);
  notice->scan(dialog->directory().absolutePath());
}

// A dialog over the parent's window, in the interface's direction.
QFileDialog* makeDialog(QWidget* parent, const QString& title, const QString& startFolder) {
  auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, title, startFolder);
  dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  dialog->setLayoutDirection(AppLocale::direction());
  return dialog;
}

QCoro::Task<FileDialogAnswer> run(QFileDialog* dialog) {
  QPointer<QFileDialog> guard(dialog);
  dialog->open();
  const int code = co_await qCoro(dialog, &QDialog::finished);
  if (!guard) co_return FileDialogAnswer::cancelled();  // its window went away
  const QStringList paths = code == QDialog::Accepted ? guard->selectedFiles() : QStringList{};
  guard->deleteLater();
  if (paths.isEmpty()) co_return FileDialogAnswer::cancelled();
  co_return FileDialogAnswer::chosenPaths(paths);
}

}  // namespace

FileDialogs& FileDialogs::current() {
  if (auto* registered = ServiceLocator::tryGet<FileDialogs>()) return *registered;
  static QtFileDialogs qtDialogs;  // stateless
  return qtDialogs;
}

QCoro::Task<FileDialogAnswer> QtFileDialogs::openFiles(QPointer<QWidget> parent, OpenFilesRequest request) {
  QFileDialog* dialog = makeDialog(parent, request.title, request.startFolder);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  if (!request.nameFilters.isEmpty()) dialog->setNameFilters(request.nameFilters);
  addUnreadableNamesNotice(dialog, request.nameFilters);
  co_return co_await run(dialog);
}

QCoro::Task<FileDialogAnswer> QtFileDialogs::saveFile(QPointer<QWidget> parent, SaveFileRequest request) {
  QFileDialog* dialog = makeDialog(parent, request.title, request.startFolder);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  if (!request.nameFilters.isEmpty()) dialog->setNameFilters(request.nameFilters);
  if (!request.defaultSuffix.isEmpty()) dialog->setDefaultSuffix(request.defaultSuffix);
  if (!request.fileName.isEmpty()) dialog->selectFile(request.fileName);
  co_return co_await run(dialog);
}

QCoro::Task<FileDialogAnswer> QtFileDialogs::pickFolder(QPointer<QWidget> parent, PickFolderRequest request) {
  QFileDialog* dialog = makeDialog(parent, request.title, request.startFolder);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  co_return co_await run(dialog);
}
