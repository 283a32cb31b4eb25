#include "chooser/checked_file_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QUrl>
#include <pwd.h>
#include <unistd.h>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/file_work_pool.h"
#include "chooser/file_dialog_start_folders.h"
#include "base/futures/on_finished.h"

namespace {

using Found = CheckedFileDialog::Found;

// What Open or the typed text asks of the file system.
struct Look {
  QString folder;         // the dialog's
  QStringList names;      // typed, as the operator wrote them
  QStringList paths;      // selected in the list, or the folder itself
  QString defaultSuffix;  // added to a typed name without one
  bool saving = false;    // a name not there yet is weighed against its folder's limit

  // The folder the look waits on when it does not answer: the first typed
  // absolute name's, else the dialog's.
  QString folderAsked() const {
    for (const QString& name : names)
      if (QDir::isAbsolutePath(name)) return QFileInfo(name).path();
    return folder;
  }
};

// The names of the field: one, or several each in double quotes.
QStringList typedNames(const QString& text) {
  if (!text.contains(QLatin1Char('"'))) return {text};
  QStringList names;
  const QStringList parts = text.split(QLatin1Char('"'));
  for (qsizetype i = 1; i < parts.size(); i += 2) names << parts.at(i);
  return names;
}

// "~", "~/...", "$NAME" and "$NAME/..." at the start of a typed name, from
// the environment alone: the operator means their home (or the folder the
// variable names), not a file of that name in the folder shown, which is never
// asked for it and may not answer.
QString expandedFromEnvironment(const QString& name) {
  if (name == QStringLiteral("~") || name.startsWith(QStringLiteral("~/"))) return QDir::homePath() + name.mid(1);
  if (name.size() < 2 || !name.startsWith(QLatin1Char('$'))) return name;
  const qsizetype slash = name.indexOf(QLatin1Char('/'));
  const QString value = qEnvironmentVariable(name.mid(1, slash < 0 ? -1 : slash - 1).toLocal8Bit().constData());
  if (!QDir::isAbsolutePath(value)) return name;
  return slash < 0 ? value : value + name.mid(slash);
}

// The typed names, each expanded as the shell would from the environment.
QStringList typedPaths(const QString& text) {
  QStringList names = typedNames(text);
  for (QString& name : names) name = expandedFromEnvironment(name);
  return names;
}

// "~user" at the start of a name, as the shell reads it. Asks the
// system: only on a worker.
QString tildeExpanded(const QString& name) {
  if (!name.startsWith(QLatin1Char('~'))) return name;
  const qsizetype slash = name.indexOf(QLatin1Char('/'));
  const QString user = name.mid(1, slash < 0 ? -1 : slash - 1);
  QString home;
  if (user.isEmpty()) {
    home = QDir::homePath();
  } else {
    passwd entry{};
    passwd* result = nullptr;
    char buffer[4096];
    if (::getpwnam_r(QFile::encodeName(user).constData(), &entry, buffer, sizeof buffer, &result) == 0 && result)
      home = QFile::decodeName(result->pw_dir);
  }
  if (home.isEmpty()) return name;
  return slash < 0 ? home : home + name.mid(slash);
}

// Asks the file system: only on a worker.
Found foundAt(const QString& path, bool saving) {
  const QFileInfo info(path);
  Found found{path, info.exists(), info.isDir(), -1};
  if (saving && !found.exists) found.maxNameLength = ::pathconf(QFile::encodeName(info.path()).constData(), _PC_NAME_MAX);
  return found;
}

// What the names and paths of `look` are, as Qt's own dialog reads them.
// Asks the file system: only on a worker.
QList<Found> lookAt(const Look& look) {
  QList<Found> found;
  for (const QString& name : look.names) {
    // "~x" is the home of x unless the folder holds a file of that name; any
    // other name is not asked of the folder, so a full path typed in a folder
    // that stopped answering waits on nothing of it.
    QString candidate = name;
    if (name.startsWith(QLatin1Char('~')) && !QFileInfo::exists(look.folder + QLatin1Char('/') + name))
      candidate = tildeExpanded(name);
    QString path =
        QDir::cleanPath(QDir::isAbsolutePath(candidate) ? candidate : look.folder + QLatin1Char('/') + candidate);
    if (!look.defaultSuffix.isEmpty()) {
      const QFileInfo info(path);
      if (!info.isDir() && !info.fileName().contains(QLatin1Char('.'))) path += QLatin1Char('.') + look.defaultSuffix;
    }
    found << foundAt(path, look.saving);
    // "$HOME" and the like, when no file has that name.
    if (!found.last().exists && name.size() > 1 && name.startsWith(QLatin1Char('$'))) {
      const QString named = qEnvironmentVariable(name.mid(1).toLocal8Bit().constData());
      if (!named.isEmpty() && QFileInfo::exists(named)) found.last() = foundAt(named, look.saving);
    }
  }
  for (const QString& path : look.paths) found << foundAt(path, look.saving);
  return found;
}

// Whether Open may be pressed for what was found, as Qt weighs it.
bool openable(QFileDialog::FileMode mode, const QList<Found>& found) {
  if (found.isEmpty()) return false;
  const Found& first = found.first();
  switch (mode) {
    case QFileDialog::Directory:
      return first.exists && first.isDir;
    case QFileDialog::AnyFile:
      if (first.exists) return true;
      return first.maxNameLength < 0 || QFileInfo(first.path).fileName().size() <= first.maxNameLength;
    default:
      return std::all_of(found.begin(), found.end(), [](const Found& f) { return f.exists; });
  }
}

// The role in which Qt's side list keeps the address of each place.
constexpr int kPlaceUrlRole = Qt::UserRole + 1;

}  // namespace

CheckedFileDialog::CheckedFileDialog(const QString& folder) : QFileDialog(nullptr, QString(), folder) {
  auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* list = findChild<QListView*>(QStringLiteral("listView"));
  auto* model = findChild<QFileSystemModel*>();
  auto* grid = qobject_cast<QGridLayout*>(layout());
  if (!name || !list || !list->selectionModel() || !model || !grid) return;
  // Qt's checks of the typed text, which ask the file system on this thread,
  // are taken off the field and the list's selection; Open stays (accept()).
  const bool unhooked =
      disconnect(name, SIGNAL(textChanged(QString)), this, SLOT(_q_autoCompleteFileName(QString))) &&
      disconnect(name, SIGNAL(textChanged(QString)), this, SLOT(_q_updateOkButton())) &&
      disconnect(list->selectionModel(), SIGNAL(selectionChanged(QItemSelection, QItemSelection)), this,
                 SLOT(_q_selectionChanged()));
  if (!unhooked) {
    qWarning("CheckedFileDialog: this Qt's file dialog checks typed names in another way; left as it is");
    return;
  }
  name_ = name;
  list_ = list;
  model_ = model;
  buttons_ = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  // Two threads: a folder that stopped answering leaves the other for the next.
  looks_ = std::make_unique<FileWorkPool>(FileWorkLane::DialogTyped, FileDialogStartFolders::kLimit);
  connect(name_, &QLineEdit::textChanged, this, &CheckedFileDialog::nameChanged);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &CheckedFileDialog::selectionChanged);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("typedNameMessage"));
  message_->setWordWrap(true);
  message_->setTextFormat(Qt::PlainText);
  message_->hide();
  grid->addWidget(message_, grid->rowCount(), 0, 1, grid->columnCount());
}

CheckedFileDialog::~CheckedFileDialog() = default;

void CheckedFileDialog::startOver() {
  if (!checked()) return;
  ++use_;
  typedAsked_ = false;
  typedAgain_ = false;
  accepting_ = false;
  chosen_.clear();
  message_->hide();
  hideCompletion();
  weighButton();
}

QStringList CheckedFileDialog::chosenPaths() const { return checked() ? chosen_ : selectedFiles(); }

QPushButton* CheckedFileDialog::okButton() const {
  if (!buttons_) return nullptr;
  return buttons_->button(acceptMode() == AcceptOpen ? QDialogButtonBox::Open : QDialogButtonBox::Save);
}

QStringList CheckedFileDialog::selectedRowPaths() const {
  QStringList paths;
  for (const QModelIndex& row : list_->selectionModel()->selectedRows())
    paths << row.data(QFileSystemModel::FilePathRole).toString();
  return paths;
}

void CheckedFileDialog::nameChanged() {
  message_->hide();
  followTyping();
  weighButton();
}

void CheckedFileDialog::selectionChanged() {
  if (following_) return;
  // The names of the files selected go into the field, unless the operator
  // is typing there.
  const bool files = fileMode() != Directory;
  QStringList names;
  for (const QModelIndex& row : list_->selectionModel()->selectedRows()) {
    if (files && model_->isDir(row)) continue;
    names << row.data().toString();
  }
  if (names.size() > 1)
    for (QString& name : names) name = QLatin1Char('"') + name + QLatin1Char('"');
  const QString text = names.join(QLatin1Char(' '));
  if (!text.isEmpty() && !name_->hasFocus() && name_->isVisible()) {
    name_->setText(text);
  } else {
    weighButton();
  }
}

void CheckedFileDialog::followTyping() {
  const QString text = name_->text();
  QItemSelectionModel* selection = list_->selectionModel();
  following_ = true;
  if (text.startsWith(QStringLiteral("//")) || text.startsWith(QLatin1Char('\\'))) {
    selection->clearSelection();
  } else if (!text.isEmpty()) {
    // Only the names the model holds already: asking it for another would
    // have it look at the file on this thread.
    QStringList wanted;
    for (const QString& name : typedNames(text)) {
      if (name.contains(QLatin1Char('/'))) continue;
      wanted << name;
      if (!defaultSuffix().isEmpty() && !name.contains(QLatin1Char('.')))
        wanted << name + QLatin1Char('.') + defaultSuffix();
    }
    QItemSelection rows;
    const QModelIndex root = list_->rootIndex();
    QAbstractItemModel* listed = list_->model();
    for (int row = 0; !wanted.isEmpty() && row < listed->rowCount(root); ++row) {
      const QModelIndex index = listed->index(row, 0, root);
      if (wanted.contains(index.data(QFileSystemModel::FileNameRole).toString())) rows.select(index, index);
    }
    // While the operator types, the selection is what the text names;
    // otherwise the names are added to it.
    if (name_->hasFocus()) {
      selection->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else if (!rows.isEmpty()) {
      selection->select(rows, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  } else if (name_->hasFocus()) {
    selection->clearSelection();
  }
  following_ = false;
}

void CheckedFileDialog::weighButton() {
  QPushButton* ok = okButton();
  if (!ok) return;
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  const QString text = name_->text();
  if (!rows.isEmpty()) {
    // What the model holds of the selected rows, as Qt weighs them.
    ok->setEnabled(fileMode() != Directory || model_->isDir(rows.first()));
    return;
  }
  if (text.isEmpty()) {
    // Nothing named: a folder picker chooses the folder shown.
    ok->setEnabled(fileMode() == Directory);
    return;
  }
  // Open may be pressed while the name is asked: it waits for its own answer.
  ok->setEnabled(true);
  if (text.startsWith(QStringLiteral("//")) || text.startsWith(QLatin1Char('\\')) || text == QStringLiteral(".."))
    return;
  askTyped();
}

void CheckedFileDialog::askTyped() {
  // One look at a time: a folder that does not answer holds one thread, not
  // one for each letter typed.
  if (typedAsked_) {
    typedAgain_ = true;
    return;
  }
  typedAsked_ = true;
  typedAgain_ = false;
  Look look{directory().absolutePath(), typedPaths(name_->text()), {}, defaultSuffix(), fileMode() == AnyFile};
  const QString folder = look.folderAsked();
  const QString text = name_->text();
  const quint64 use = use_;
  QFuture<std::optional<QList<Found>>> looking = looks_->run(folder, [look] { return lookAt(look); });
  base::onFinished(looking, this, [this, use, text, folder](const QFuture<std::optional<QList<Found>>>& done) {
    if (use != use_) return;
    typedAsked_ = false;
    if (typedAgain_ || name_->text() != text) {
      typedAgain_ = false;
      weighButton();
      return;
    }
    // The selected rows weigh the button now.
    if (list_->selectionModel()->hasSelection()) return;
    const std::optional<QList<Found>> found = done.result();
    if (!found) {
      tellNoAnswer(folder);
      return;
    }
    if (QPushButton* ok = okButton()) ok->setEnabled(openable(fileMode(), *found));
  });
}

void CheckedFileDialog::accept() {
  if (!checked()) {
    QFileDialog::accept();
    return;
  }
  if (accepting_) return;
  hideCompletion();
  message_->hide();
  const QString text = name_->text();
  Look look{directory().absolutePath(), {}, selectedRowPaths(), defaultSuffix(), fileMode() == AnyFile};
  if (look.paths.isEmpty()) {
    if (text == QStringLiteral("..")) {
      enter(QDir::cleanPath(look.folder + QStringLiteral("/..")));
      return;
    }
    if (!text.isEmpty()) {
      look.names = typedPaths(text);
    } else if (fileMode() == Directory) {
      look.paths << look.folder;
    } else {
      return;
    }
  }
  accepting_ = true;
  const QString folder = look.folderAsked();
  const quint64 use = use_;
  QFuture<std::optional<QList<Found>>> looking = looks_->run(folder, [look] { return lookAt(look); });
  base::onFinished(looking, this, [this, use, folder](const QFuture<std::optional<QList<Found>>>& done) {
    if (use != use_) return;
    accepting_ = false;
    if (!isVisible()) return;
    const std::optional<QList<Found>> found = done.result();
    if (!found) {
      tellNoAnswer(folder);
    } else {
      act(*found);
    }
  });
}

void CheckedFileDialog::act(const QList<Found>& found) {
  if (found.isEmpty()) return;
  const Found& first = found.first();
  switch (fileMode()) {
    case Directory:
      if (!first.exists) {
        tellNotFound(QFileInfo(first.path).fileName());
      } else if (first.isDir) {
        chosen_ = {first.path};
        QDialog::accept();
      } else {
        tellNotAFolder(QFileInfo(first.path).fileName());
      }
      return;
    case AnyFile: {
      if (first.isDir) {
        enter(first.path);
        return;
      }
      const QString name = QFileInfo(first.path).fileName();
      if (!first.exists && first.maxNameLength >= 0 && name.size() > first.maxNameLength) return;
      if (first.exists && acceptMode() == AcceptSave && !testOption(DontConfirmOverwrite)) {
        // Qt's own question, in its own words.
        const QString question =
            QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?").arg(name);
        if (QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) != QMessageBox::Yes)
          return;
      }
      chosen_ = {first.path};
      QDialog::accept();
      return;
    }
    default:
      for (const Found& file : found) {
        if (!file.exists) {
          tellNotFound(QFileInfo(file.path).fileName());
          return;
        }
        if (file.isDir) {
          enter(file.path);
          return;
        }
      }
      chosen_.clear();
      for (const Found& file : found) chosen_ << file.path;
      QDialog::accept();
      return;
  }
}

void CheckedFileDialog::enter(const QString& folder) {
  name_->clear();
  // Found on the worker just now; Qt lists it on its own thread.
  setDirectory(folder);
}

void CheckedFileDialog::tellNoAnswer(const QString& folder) {
  message_->setText(loc::tr("התיקייה {0} אינה עונה כעת. אפשר לנסות שוב בעוד רגע או לבחור תיקייה אחרת.",
                            loc::isolatedPath(folder)));
  message_->show();
}

void CheckedFileDialog::tellNotFound(const QString& name) {
  message_->setText(loc::tr("לא נמצא: {0}. יש לבדוק את השם שהוקלד.", loc::isolated(name)));
  message_->show();
}

void CheckedFileDialog::tellNotAFolder(const QString& name) {
  message_->setText(loc::tr("{0} אינו תיקייה. יש לבחור תיקייה.", loc::isolated(name)));
  message_->show();
}

void CheckedFileDialog::hideCompletion() {
  if (QCompleter* completer = name_->completer(); completer && completer->popup()) completer->popup()->hide();
}

void CheckedFileDialog::changeEvent(QEvent* event) {
  QFileDialog::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) nameTheComputer();
}

void CheckedFileDialog::nameTheComputer() {
  // Qt names the side list's first place once, as the list is made.
  auto* sidebar = findChild<QListView*>(QStringLiteral("sidebar"));
  auto* model = findChild<QFileSystemModel*>();
  auto* places = sidebar ? qobject_cast<QStandardItemModel*>(sidebar->model()) : nullptr;
  if (!places || !model) return;
  for (int row = 0; row < places->rowCount(); ++row) {
    QStandardItem* place = places->item(row);
    if (place && place->data(kPlaceUrlRole).toUrl().path().isEmpty()) place->setText(model->myComputer().toString());
  }
}
