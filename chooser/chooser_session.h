// The chooser process's one ask: shows Qt's file dialog for the request, in
// the program's language and theme, over the program's window, and reports on
// standard output: a beat every ChooserReport::kBeat naming the folder shown
// (a folder about to be entered is named at once, so that a folder that does
// not answer is the one named), then the answer, after which the process
// ends at once: the dialog's lister may wait in a folder that does not
// answer, and nothing of it is worth waiting for.
//
//   ChooserSession session(*request);
//   session.start();
//   return application.exec();
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "app/shared/chooser_report.h"
#include "app/shared/file_dialogs.h"
#include "app/shared/chooser_request.h"

class QFileDialog;
class QtFileDialogs;
class ChooserScript;

class ChooserSession : public QObject {
  Q_OBJECT
 public:
  explicit ChooserSession(ChooserRequest request, std::unique_ptr<ChooserScript> script = {});
  ~ChooserSession() override;

  void start();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<FileDialogAnswer> ask();
  QCoro::Task<void> run();
  void beat();
  void visit(const QString& folder);
  // The folder an operator's click or key is about to enter, if any.
  QString folderAbout(QObject* watched, QEvent* event) const;
  static void say(const ChooserReport& report);
  QFileDialog* shownDialog() const;

  ChooserRequest request_;
  std::unique_ptr<QtFileDialogs> dialogs_;
  std::unique_ptr<ChooserScript> script_;
  QPointer<QWindow> outer_;  // the program's window
  QTimer beats_;
  QString folder_;           // the folder shown or being entered
  // The folders shown, as the dialog's Back and Forward go through them, and
  // the one shown now among them.
  QStringList history_;
  qsizetype at_ = -1;
  std::unique_ptr<QCoro::Task<void>> running_;
};
