#include "chooser/kept_file_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDateTime>
#include <QCoro/QCoroFuture>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFuture>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPromise>
#include <QSignalBlocker>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "app/core/localization/app_locale.h"
#include "chooser/checked_file_dialog.h"
#include "chooser/unreadable_names_notice.h"

namespace {

// An empty folder on the local disk, private to the user, with no hidden
// folder on its way (a hidden one would change the rows the views were told
// of, while the model goes there unheard). Empty when it cannot be made.
QString makeRestingFolder() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) return {};
  const QString folder = QDir::cleanPath(runtime + QStringLiteral("/stickora_file_dialog_rest"));
  return QDir().mkpath(folder) ? folder : QString();
}

// The room the program's window keeps at its top for its card while it
// waits, and the dialog's distance from the window's bottom edge.
constexpr int kCardRoom = 160;
constexpr int kBelowMargin = 16;

// Sizes and dates read left to right in either language ("318 bytes", not
// "bytes 318"), on the side of the column the view puts them.
class LeftToRightText : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = QStyle::visualAlignment(option->direction, option->displayAlignment);
    option->direction = Qt::LeftToRight;
  }
};

// Wide enough for the model's dates, written as it writes them, in the
// widest month.
int dateColumnWidth(const QFontMetrics& metrics) {
  int widest = 0;
  for (int month = 1; month <= 12; ++month) {
    const QDateTime late(QDate(2026, month, 28), QTime(23, 58, 58));
    widest = std::max(widest, metrics.horizontalAdvance(QLocale::system().toString(late, QLocale::ShortFormat)));
  }
  return widest + 24;  // the cell's margins and the column's separator
}

}  // namespace

KeptFileDialog::KeptFileDialog(Kind kind, const QString& folder)
    : kind_(kind), dialog_(new CheckedFileDialog(folder)) {
  dialog_->setObjectName(QStringLiteral("keptFileDialog"));
  dialog_->setIconProvider(&icons_);
  everyFile_ = dialog_->nameFilters();
  // Qt's own first size cuts the size, type and date columns and, right to
  // left, the places' names.
  dialog_->resize(900, 560);
  if (auto* panes = dialog_->findChild<QSplitter*>(QStringLiteral("splitter"))) panes->setSizes({190, 690});
  if (auto* details = dialog_->findChild<QTreeView*>(QStringLiteral("treeView"))) {
    // The name takes what the others leave of the pane, less its scroll bar:
    // wider, the dates would go under the pane's edge.
    const int size = 90, type = 120, date = dateColumnWidth(details->fontMetrics());
    const int name = std::max(200, 690 - details->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 8 - size - type - date);
    const int widths[] = {name, size, type, date};
    for (int column = 0; column < 4; ++column) details->header()->resizeSection(column, widths[column]);
    auto* leftToRight = new LeftToRightText(details);
    details->setItemDelegateForColumn(1, leftToRight);
    details->setItemDelegateForColumn(3, leftToRight);
  }
  switch (kind_) {
    case Kind::OpenFiles:
      dialog_->setAcceptMode(QFileDialog::AcceptOpen);
      // A pipe or a device named as a photo is listed too: chosen, it is named
      // by what reads it. Unlisted, a typed name of one is dropped unsaid as
      // soon as a listed name is typed beside it.
      dialog_->setFilter(dialog_->filter() | QDir::System);
      break;
    case Kind::SaveFile:
      dialog_->setAcceptMode(QFileDialog::AcceptSave);
      dialog_->setFileMode(QFileDialog::AnyFile);
      break;
    case Kind::PickFolder:
      dialog_->setAcceptMode(QFileDialog::AcceptOpen);
      dialog_->setFileMode(QFileDialog::Directory);
      dialog_->setOption(QFileDialog::ShowDirsOnly, true);
      break;
  }
  model_ = dialog_->findChild<QFileSystemModel*>();
  if (kind_ == Kind::OpenFiles) notice_ = UnreadableNamesNotice::addTo(dialog_);
  if (!model_) return;
  restingFolder_ = makeRestingFolder();
  if (restingFolder_.isEmpty()) return;
  // Known to the model, and to its views, from the start.
  (void)model_->index(restingFolder_);
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
    if (resting_ && path == restingFolder_) resting_ = false;
  });
}

QCoro::Task<FileDialogAnswer> KeptFileDialog::ask(QPointer<QWidget> parent, Ask ask) {
  inUse_ = true;
  const QPointer<QWidget> window = parent ? parent->window() : nullptr;
  prepare(window, ask);
  QFuture<int> closing = closed(window);
  dialog_->show();
  const int code = co_await closing;
  const QStringList paths = code == QDialog::Accepted ? dialog_->chosenPaths() : QStringList{};
  rest();
  if (paths.isEmpty()) co_return FileDialogAnswer::cancelled();
  co_return FileDialogAnswer::chosenPaths(paths);
}

QFuture<int> KeptFileDialog::closed(QWidget* window) {
  // Heard at once and only the first time: a dialog closed twice before the
  // event loop turns (two quick Escapes) finishes twice, and a second answer
  // would resume a wait that is over.
  auto answer = std::make_shared<QPromise<int>>();
  answer->start();
  auto finishing = std::make_shared<QMetaObject::Connection>();
  auto windowGoing = std::make_shared<QMetaObject::Connection>();
  *finishing = connect(
      dialog_, &QDialog::finished, this,
      [answer, finishing, windowGoing](int code) {
        disconnect(*finishing);
        disconnect(*windowGoing);
        answer->addResult(code);
        answer->finish();
      },
      Qt::DirectConnection);
  // Its window going cancels it.
  if (window) *windowGoing = connect(window, &QObject::destroyed, dialog_, &QDialog::reject);
  return answer->future();
}

void KeptFileDialog::prepare(QWidget* window, const Ask& ask) {
  // The folder first: what follows has Qt look at names in the dialog's
  // folder on this thread, which must be the one that just answered, not the
  // one the last use ended in.
  if (notice_) notice_->startOver(ask.nameFilters, ask.folder);
  dialog_->setDirectory(ask.folder);
  dialog_->setWindowTitle(ask.title);
  dialog_->setLayoutDirection(AppLocale::direction());
  // Set again for every kind: Qt then weighs its Open or Save button for this
  // folder, not for the last use's names, which went unheard.
  switch (kind_) {
    case Kind::OpenFiles:
      dialog_->setFileMode(ask.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
      break;
    case Kind::SaveFile:
      dialog_->setFileMode(QFileDialog::AnyFile);
      break;
    case Kind::PickFolder:
      dialog_->setFileMode(QFileDialog::Directory);
      break;
  }
  // Given none, Qt would keep the last use's in force.
  if (kind_ != Kind::PickFolder) dialog_->setNameFilters(ask.nameFilters.isEmpty() ? everyFile_ : ask.nameFilters);
  if (kind_ == Kind::SaveFile) dialog_->setDefaultSuffix(ask.defaultSuffix);
  // Gone already when the last use ended (rest()); cleared again in case Qt
  // put a name back meanwhile.
  if (auto* typed = dialog_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) typed->clear();
  if (auto* list = dialog_->findChild<QListView*>(QStringLiteral("listView")); list && list->selectionModel())
    list->selectionModel()->clear();
  if (kind_ == Kind::SaveFile && !ask.fileName.isEmpty()) dialog_->selectFile(QDir(ask.folder).filePath(ask.fileName));
  dialog_->startOver();

  // Over the asking window and modal to it, in its lower part: the window's
  // own card above it (the folder waited on, and Cancel) stays in sight even
  // while this process does not answer. A window too low for both: centred.
  QWindow* over = window ? window->windowHandle() : ask.outer.data();
  dialog_->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
  (void)dialog_->winId();
  if (QWindow* own = dialog_->windowHandle()) own->setTransientParent(over);
  dialog_->setAttribute(Qt::WA_Moved, false);
  const QRect area = window ? QRect(window->mapToGlobal(QPoint(0, 0)), window->size()) : ask.outerArea;
  if (area.isValid()) {
    const QSize size = dialog_->size();
    const int top = area.bottom() - kBelowMargin - size.height();
    if (top >= area.top() + kCardRoom) dialog_->move(area.center().x() - size.width() / 2, top);
  }
}

void KeptFileDialog::rest() {
  inUse_ = false;
  lastFolder_ = dialog_->directory().absolutePath();
  // The names typed or selected go at once, unheard: while a name is left in
  // the dialog, Qt asks the file of that name on this thread whenever the
  // selection or the folder changes, and the share may have stopped answering.
  if (auto* typed = dialog_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    const QSignalBlocker quiet(typed);
    typed->clear();
  }
  if (auto* list = dialog_->findChild<QListView*>(QStringLiteral("listView")); list && list->selectionModel()) {
    const QSignalBlocker quiet(list->selectionModel());
    list->selectionModel()->clear();
  }
  // Answers still to come of this use go unheard, and the completion's list
  // goes with the dialog: a list of its own, it would stay over the window.
  dialog_->startOver();
  if (QWindow* own = dialog_->windowHandle()) own->setTransientParent(nullptr);
  if (!model_ || restingFolder_.isEmpty() || model_->rootPath() == restingFolder_) return;
  QDir().mkpath(restingFolder_);
  resting_ = true;
  {
    // The dialog's history and the notice do not follow the model there.
    const QSignalBlocker quiet(model_);
    model_->setRootPath(restingFolder_);
  }
  // A folder that is gone is not listed: nothing to wait for.
  if (model_->rootPath() != restingFolder_) {
    resting_ = false;
    return;
  }
  // Nor do the views and the name completion stay at the folder left, where
  // they would have the model list it again after the resting folder.
  const QModelIndex rest = model_->index(restingFolder_);
  for (auto* view : dialog_->findChildren<QAbstractItemView*>())
    if (view->model() == model_) view->setRootIndex(rest);
  for (auto* completer : dialog_->findChildren<QCompleter*>())
    if (completer->model() == model_) {
      completer->setCompletionPrefix(restingFolder_ + QLatin1Char('/'));
      completer->popup()->hide();
    }
}
