// One ask of the chooser process: starts it without a shell, sends it the
// request, keeps the overlay on the program's window up to date from the
// chooser's reports, and answers once: with the chooser's answer, cancelled
// when the operator cancels from the window (the chooser is ended), or
// cancelled with a message when the chooser ends without answering.
//
//   auto* run = new ChooserRun(program, {});
//   QFuture<FileDialogAnswer> answering = run->start(window, request);
//   ... once answered: run->lastFolder(), then delete run.
//
// Called on the window's thread only; nothing of it waits there.
#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>

#include "app/shared/chooser_request.h"
#include "app/shared/file_dialogs.h"

class ChooserOverlay;
class QProcess;

template <class T>
class QPromise;

class ChooserRun : public QObject {
  Q_OBJECT
 public:
  ChooserRun(QString program, QStringList arguments, std::chrono::milliseconds silenceLimit);
  // A chooser still running is ended; its process goes once it has.
  ~ChooserRun() override;

  // Starts the chooser over `window` (none: no overlay, nothing blocked).
  QFuture<FileDialogAnswer> start(QWidget* window, const ChooserRequest& request);
  // The folder the chooser showed last; empty until it told one.
  const QString& lastFolder() const { return lastFolder_; }

 private:
  void readReports();
  void ended();
  void answer(FileDialogAnswer answer);
  // Ends the chooser; its process object goes once the process has.
  void stop();

  const QString program_;
  const QStringList arguments_;
  QProcess* process_ = nullptr;
  QPointer<QWidget> window_;
  QPointer<ChooserOverlay> overlay_;
  QTimer silence_;
  QByteArray pending_;  // a report not yet ended by its line break
  QString lastFolder_;
  std::shared_ptr<QPromise<FileDialogAnswer>> answer_;
  bool answered_ = false;
};
