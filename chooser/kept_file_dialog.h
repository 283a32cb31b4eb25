// One of Qt's file dialogs, kept for the program's whole life and shown again
// for each ask of its kind. Destroying a file dialog can freeze the window:
// its file-system model waits, as it goes, for its gatherer thread, and that
// thread may be waiting in a share that stopped answering (after listing the
// share, or a folder with links into it). So neither this nor its dialog is
// ever deleted, and the dialog has no parent widget, so that no window takes
// it along when it goes.
//
// Each ask sets what it decides (title, folder, kinds of file, mode,
// suggested name) and clears what the operator left in the last use (a
// selection, a typed name). When a use ends, the dialog's model is pointed at
// an empty folder of its own: the gatherer takes its work in the order asked,
// so once that folder is listed, nothing the use asked can still be waiting.
// Until then the dialog is not free, and an ask takes another one.
//
//   KeptFileDialog* kept = new KeptFileDialog(KeptFileDialog::Kind::OpenFiles, folder);
//   QCoro::Task<FileDialogAnswer> asking = kept->ask(window, ask);  // ask.folder: one that answered
//   const FileDialogAnswer answer = co_await std::move(asking);
//   if (kept->isFree()) ...  // may show the next ask
//
// Called on the window's thread only.
#pragma once

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include "app/shared/file_dialogs.h"
#include "chooser/listed_file_icons.h"

class CheckedFileDialog;
class QFileSystemModel;
class UnreadableNamesNotice;

class KeptFileDialog : public QObject {
  Q_OBJECT
 public:
  enum class Kind { OpenFiles, SaveFile, PickFolder };

  // What one ask decides.
  struct Ask {
    QString title;
    QString folder;  // one that answered just now (FileDialogStartFolders)
    QStringList nameFilters;
    bool multiple = false;  // OpenFiles: more than one file may be chosen
    QString fileName;       // SaveFile: the suggested name
    QString defaultSuffix;  // SaveFile: added to a typed name without one
    QPointer<QWindow> outer;  // with no parent widget: a window of another process to stay over
    QRect outerArea;          // its place on the screen
  };

  // A dialog of `kind`, first at `folder`, which must be one that answered.
  KeptFileDialog(Kind kind, const QString& folder);

  Kind kind() const { return kind_; }
  // Neither shown nor waiting for its gatherer: it may take the next ask.
  bool isFree() const { return !inUse_ && !resting_; }
  // The folder the dialog showed when its last use ended.
  const QString& lastFolder() const { return lastFolder_; }

  // Shows the dialog modal over the window of `parent` (over every window
  // when there is none) and answers once the operator closes it; closing
  // that window cancels it.
  QCoro::Task<FileDialogAnswer> ask(QPointer<QWidget> parent, Ask ask);

 private:
  void prepare(QWidget* window, const Ask& ask);
  // The code the dialog closes with, this use.
  QFuture<int> closed(QWidget* window);
  // After a use: the model goes to the resting folder, and the dialog is free
  // once that folder is listed.
  void rest();

  const Kind kind_;
  ListedFileIcons icons_;      // the dialog's; outlives it
  CheckedFileDialog* const dialog_;  // never deleted
  QFileSystemModel* model_ = nullptr;  // the dialog's; none for a dialog of the desktop's
  UnreadableNamesNotice* notice_ = nullptr;
  QStringList everyFile_;  // the name filter of a dialog given none
  QString restingFolder_;  // empty when it could not be made
  QString lastFolder_;
  bool inUse_ = false;
  bool resting_ = false;  // its resting folder not yet listed
};
