/*
 * Runs one chooser process and turns what happens to it into a single result. start() prepares the
 * promise, the overlay and the signal handlers, then sends the request; output is handled in
 * readReports() and the end of the process in ended(). Both report through answer(), as do the
 * overlay's cancel, the loss of the window and a failed start. The answered_ flag lets only the
 * first of them through.
 */
#include "app/shared/chooser_run.h"

#include <QProcess>
#include <QPromise>

#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/shared/chooser_overlay.h"
#include "app/shared/chooser_report.h"
#include "app/shared/message_bar.h"

ChooserRun::ChooserRun(QString program, QStringList arguments, std::chrono::milliseconds silenceLimit)
    : program_(std::move(program)), arguments_(std::move(arguments)) {
  silence_.setSingleShot(true);
  silence_.setInterval(silenceLimit);
  // Silence changes only what the overlay says: the process keeps running, and a later beat starts
  // the timer again.
  connect(&silence_, &QTimer::timeout, this, [this] {
    if (overlay_) overlay_->tellNoAnswer();
  });
}

ChooserRun::~ChooserRun() {
  stop();
  // The QPointer is null once the overlay has gone, and deleting null does nothing.
  delete overlay_.data();
}

QFuture<FileDialogAnswer> ChooserRun::start(QWidget* window, const ChooserRequest& request) {
  answer_ = std::make_shared<QPromise<FileDialogAnswer>>();
  answer_->start();
  window_ = window;
  if (window) {
    overlay_ = new ChooserOverlay(window, request.title);
    connect(overlay_, &ChooserOverlay::cancelled, this, [this] { answer(FileDialogAnswer::cancelled()); });
    // The window going takes the ask with it.
    connect(window, &QObject::destroyed, this, [this] { answer(FileDialogAnswer::cancelled()); });
  }
  // Made without a parent, so that it can outlive this object until the killed process has ended;
  // stop() arranges its deletion.
  process_ = new QProcess;
  // Its warnings go where the program's go.
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  connect(process_, &QProcess::readyReadStandardOutput, this, &ChooserRun::readReports);
  connect(process_, &QProcess::finished, this, &ChooserRun::ended);
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    // A process that fails to start emits no finished signal, so it is answered here. A crash does
    // emit it and is left to ended().
    if (error != QProcess::FailedToStart) return;
    AppConsole::print(QStringLiteral("ERROR: the file chooser %1 did not start: %2")
                          .arg(program_, process_->errorString()));
    if (window_) MessageBar::show(window_, loc::tr("לא ניתן לפתוח את חלון בחירת הקבצים."));
    answer(FileDialogAnswer::unavailable());
  });
  process_->start(program_, arguments_);
  // Kept until the chooser has started.
  process_->write(request.toJson());
  process_->closeWriteChannel();
  silence_.start();
  return answer_->future();
}

void ChooserRun::readReports() {
  pending_ += process_->readAllStandardOutput();
  qsizetype end = 0;
  // Output arrives in arbitrary pieces: from "a\nb" this handles "a" and keeps "b" until its line
  // break comes.
  while ((end = pending_.indexOf('\n')) >= 0) {
    const QByteArray line = pending_.left(end);
    pending_.remove(0, end + 1);
    const std::optional<ChooserReport> report = ChooserReport::fromLine(line);
    if (!report) continue;
    // Kept before the switch, so a folder sent along with the final answer also counts.
    if (!report->folder.isEmpty()) lastFolder_ = report->folder;
    switch (report->kind) {
      case ChooserReport::Kind::Beat:
        silence_.start();
        if (overlay_ && !report->folder.isEmpty()) overlay_->showFolder(report->folder);
        break;
      case ChooserReport::Kind::Chosen:
        answer(FileDialogAnswer::chosenPaths(report->paths));
        return;
      case ChooserReport::Kind::Cancelled:
        answer(FileDialogAnswer::cancelled());
        return;
    }
  }
}

void ChooserRun::ended() {
  if (answered_) return;
  // Its last words first.
  readReports();
  // An answer found in that output has already cleared process_ through stop(), and the lines
  // below still use it.
  if (answered_) return;
  AppConsole::print(QStringLiteral("ERROR: the file chooser ended without an answer (exit %1, %2)")
                        .arg(process_->exitCode())
                        .arg(process_->exitStatus() == QProcess::CrashExit ? QStringLiteral("crashed")
                                                                           : QStringLiteral("exited")));
  if (window_) MessageBar::show(window_, loc::tr("חלון בחירת הקבצים נסגר במפתיע. לא נבחר דבר, ואפשר לפתוח אותו שוב."));
  answer(FileDialogAnswer::cancelled());
}

void ChooserRun::answer(FileDialogAnswer answer) {
  if (answered_) return;
  answered_ = true;
  silence_.stop();
  // Later: its Cancel may be what is answered now.
  if (overlay_) {
    overlay_->hide();
    overlay_->deleteLater();
  }
  // Comes before the result is published, so whoever receives the answer finds this run already
  // detached from its process.
  stop();
  answer_->addResult(answer);
  answer_->finish();
}

void ChooserRun::stop() {
  // Makes a second call harmless, such as the destructor's after an answer.
  if (!process_) return;
  QProcess* process = process_;
  process_ = nullptr;
  // Disconnected before the kill, so the finished signal it causes does not reach ended().
  process->disconnect(this);
  if (process->state() == QProcess::NotRunning) {
    // No finished signal is to come, so deletion is scheduled here; it is deferred because the
    // call may come from one of the process's own signals.
    process->deleteLater();
    return;
  }
  // Never destroyed while it runs: QProcess would wait for it on this thread.
  connect(process, &QProcess::finished, process, &QObject::deleteLater);
  process->kill();
}
