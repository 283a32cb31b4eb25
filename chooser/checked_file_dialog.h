// Qt's file dialog with the names typed in it asked on a worker. Qt checks the
// name field as it changes (to weigh the Open or Save button and to select the
// file named) and again on Open, each time asking the file system on the
// window's thread: in a folder on a share that stopped answering, the window
// froze at the first letter typed. Here the name field is no longer Qt's to
// check: its text is asked on a worker within a short limit, the button
// follows that answer, the list selects the names its model already holds,
// and Open acts on the answer. A name whose folder does not answer in time is
// told in the dialog, not waited for. A dialog of the desktop's, which has no
// such field, is left as Qt made it.
//
//   auto* dialog = new CheckedFileDialog(folder);
//   ... prepared, shown, finished with QDialog::Accepted ...
//   const QStringList paths = dialog->chosenPaths();
//
// Called on the window's thread only.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class FileWorkPool;
class QFileSystemModel;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

class CheckedFileDialog : public QFileDialog {
  Q_OBJECT
 public:
  explicit CheckedFileDialog(const QString& folder);
  ~CheckedFileDialog() override;

  // For a new use: the last use's answers go unheard, its message goes, and
  // the button is weighed again for what the dialog holds now.
  void startOver();
  // The paths the dialog accepted, as the worker found them.
  QStringList chosenPaths() const;

  void accept() override;

  // What the worker found of one name.
  struct Found {
    QString path;  // absolute
    bool exists = false;
    bool isDir = false;
    long maxNameLength = -1;  // saving a name not there yet: its folder's limit, -1 when unknown
  };

 protected:
  void changeEvent(QEvent* event) override;

 private:
  bool checked() const { return name_ != nullptr; }
  QPushButton* okButton() const;
  void nameChanged();
  void selectionChanged();
  // Selects the rows of the list the typed names name, among those the
  // model holds already.
  void followTyping();
  void weighButton();
  void askTyped();
  QStringList selectedRowPaths() const;
  // Acts as Qt's Open would on what the worker found.
  void act(const QList<Found>& found);
  void enter(const QString& folder);
  void tellNoAnswer(const QString& folder);
  void tellNotFound(const QString& name);
  void tellNotAFolder(const QString& name);
  void hideCompletion();
  void nameTheComputer();

  QLineEdit* name_ = nullptr;
  QListView* list_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;  // its Open or Save button is made anew with the mode
  QFileSystemModel* model_ = nullptr;
  QLabel* message_ = nullptr;
  std::unique_ptr<FileWorkPool> looks_;
  quint64 use_ = 0;  // answers of an earlier use go unheard
  bool typedAsked_ = false;   // a look at the typed text is under way
  bool typedAgain_ = false;   // the text changed meanwhile
  bool accepting_ = false;    // Open waits for its look
  bool following_ = false;    // the list follows the typed names
  QStringList chosen_;
};
