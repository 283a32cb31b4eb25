#include "chooser/chooser_session.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrl>
#include <cerrno>
#include <unistd.h>

#include "chooser/chooser_script.h"
#include "chooser/qt_file_dialogs.h"

namespace {

// The role in which Qt's side list keeps the address of each place.
constexpr int kPlaceUrlRole = Qt::UserRole + 1;

}  // namespace

ChooserSession::ChooserSession(ChooserRequest request, std::unique_ptr<ChooserScript> script)
    : request_(std::move(request)), dialogs_(std::make_unique<QtFileDialogs>()), script_(std::move(script)) {
  folder_ = request_.startFolder;
  beats_.setInterval(ChooserReport::kBeat);
  connect(&beats_, &QTimer::timeout, this, &ChooserSession::beat);
}

ChooserSession::~ChooserSession() = default;

void ChooserSession::start() {
  // Over the program's window; only a display server has one.
  if (request_.window != 0 && QGuiApplication::platformName() == QLatin1String("xcb")) {
    outer_ = QWindow::fromWinId(static_cast<WId>(request_.window));
    dialogs_->setOuterWindow(outer_, request_.area);
  }
  qApp->installEventFilter(this);
  beats_.start();
  beat();
  QTimer::singleShot(0, this, [this] { running_ = std::make_unique<QCoro::Task<void>>(run()); });
}

QCoro::Task<FileDialogAnswer> ChooserSession::ask() {
  switch (request_.kind) {
    case ChooserRequest::Kind::OpenFiles:
      return dialogs_->openFiles(nullptr, {request_.title, request_.startFolder, request_.nameFilters,
                                           request_.multiple});
    case ChooserRequest::Kind::SaveFile:
      return dialogs_->saveFile(nullptr, {request_.title, request_.startFolder, request_.fileName,
                                          request_.nameFilters, request_.defaultSuffix});
    case ChooserRequest::Kind::PickFolder:
      break;
  }
  return dialogs_->pickFolder(nullptr, {request_.title, request_.startFolder});
}

QCoro::Task<void> ChooserSession::run() {
  QCoro::Task<FileDialogAnswer> asking = ask();
  const FileDialogAnswer answer = co_await std::move(asking);
  const QString folder = dialogs_->lastFolder();
  say(answer.chosen() ? ChooserReport::chosen(answer.paths, folder) : ChooserReport::cancelled(folder));
  // The dialog's lister may be waiting in a folder that does not answer:
  // a normal end would wait for it.
  ::_exit(0);
}

QFileDialog* ChooserSession::shownDialog() const {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

void ChooserSession::beat() {
  // Its own idea of its folder: asks the disk nothing.
  if (QFileDialog* dialog = shownDialog()) folder_ = dialog->directory().absolutePath();
  say(ChooserReport::beat(folder_));
}

void ChooserSession::visit(const QString& folder) {
  folder_ = folder;
  // As the dialog keeps its own: a folder come to other than by Back or
  // Forward ends the way forward.
  if (history_.value(at_) == folder) return;
  history_.resize(at_ + 1);
  history_ << folder;
  ++at_;
}

bool ChooserSession::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show) {
    if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
      // The keyboard at once, as a dialog of the program's own would have it.
      QTimer::singleShot(0, dialog, [dialog] {
        dialog->raise();
        dialog->activateWindow();
      });
      // Each folder it comes to, for Back and Forward to name; the first
      // was set before it showed. Its own idea of its folder: asks the disk nothing.
      if (history_.isEmpty()) visit(dialog->directory().absolutePath());
      if (auto* model = dialog->findChild<QFileSystemModel*>())
        connect(model, &QFileSystemModel::rootPathChanged, this, &ChooserSession::visit, Qt::UniqueConnection);
      if (script_) script_->follow(dialog);
    }
    return false;
  }
  const QString about = folderAbout(watched, event);
  if (about.isEmpty()) return false;
  // A step back or forward is taken as the dialog takes it: the folder it
  // comes to then is not a new one.
  if (auto* button = qobject_cast<QToolButton*>(watched)) {
    if (button->objectName() == QLatin1String("backButton")) --at_;
    if (button->objectName() == QLatin1String("forwardButton")) ++at_;
  }
  if (about != folder_) {
    folder_ = about;
    say(ChooserReport::beat(folder_));
  }
  return false;
}

QString ChooserSession::folderAbout(QObject* watched, QEvent* event) const {
  QFileDialog* dialog = shownDialog();
  if (!dialog) return {};
  const QString shown = dialog->directory().absolutePath();
  if (auto* button = qobject_cast<QToolButton*>(watched); button && event->type() == QEvent::MouseButtonRelease) {
    // Only a click the button takes: pressed on it, released there.
    if (!dialog->isAncestorOf(button) || !button->isEnabled() || !button->isDown()) return {};
    if (button->objectName() == QLatin1String("toParentButton")) return QDir::cleanPath(shown + QStringLiteral("/.."));
    if (button->objectName() == QLatin1String("backButton") && at_ > 0) return history_.at(at_ - 1);
    if (button->objectName() == QLatin1String("forwardButton") && at_ + 1 < history_.size()) return history_.at(at_ + 1);
    return {};
  }
  const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
  const bool twice = event->type() == QEvent::MouseButtonDblClick;
  const bool clicked = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
  if (!twice && !clicked && !key) return {};
  // A view's viewport gets the clicks; the view itself the keys.
  QWidget* widget = qobject_cast<QWidget*>(watched);
  auto* view = widget ? qobject_cast<QAbstractItemView*>(widget->parentWidget()) : nullptr;
  if (!view) view = qobject_cast<QAbstractItemView*>(watched);
  if (!view || !dialog->isAncestorOf(view)) return {};
  const QModelIndex current = view->currentIndex();
  const QModelIndex pointed =
      twice || clicked ? view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()) : QModelIndex();
  if (view->objectName() == QLatin1String("sidebar")) {
    // A place is gone to as soon as it becomes the current one (on the
    // press, or the arrow key that moves to it), and again when it is clicked.
    QModelIndex place = pointed;
    if (key == Qt::Key_Up || key == Qt::Key_Down)
      place = current.siblingAtRow(current.row() + (key == Qt::Key_Up ? -1 : 1));
    return place.isValid() ? place.data(kPlaceUrlRole).toUrl().toLocalFile() : QString();
  }
  const QModelIndex index = twice ? pointed : key == Qt::Key_Return || key == Qt::Key_Enter ? current : QModelIndex();
  if (!index.isValid()) return {};
  auto* files = qobject_cast<const QFileSystemModel*>(index.model());
  // What the lister read already: asks the disk nothing.
  if (files && files->fileInfo(index).isDir()) return files->filePath(index);
  return {};
}

void ChooserSession::say(const ChooserReport& report) {
  const QByteArray line = report.toLine();
  qsizetype written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, line.constData() + written, static_cast<size_t>(line.size() - written));
    if (n < 0 && errno == EINTR) continue;
    // The program is gone: nobody to answer.
    if (n <= 0) ::_exit(1);
    written += n;
  }
}
