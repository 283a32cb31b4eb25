// The print panel's print button: checks the input, fixes this print's
// printer, paper and gamma, takes the prepared job or prepares one behind a
// cancellable progress dialog, prints through the preview (one direct render
// when that fails), and records the pages sent with their cost (telling when
// the printer is paused and holds them).
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/result.h"
#include "app/features/printing/presentation/print_action_services.h"

class PrintProgressDialog;
class PrintSidebarState;

class PrintAction : public QObject {
  Q_OBJECT
 public:
  // `panel` is the preview's context and the anchor of the message bars;
  // `services` null: the registered ones.
  PrintAction(PrintSidebarState& state, QWidget* panel, PrintProgressDialog& progress,
              std::shared_ptr<PrintActionServices> services = nullptr, QObject* parent = nullptr);

  // Started by the print button; runs on by itself.
  void start();
  // What the progress dialog's Cancel does.
  void cancel();

  int printGeneration() const { return printGeneration_; }

  // The success message: plain, with pages, or with pages and cost.
  static QString successMessage(int pages, double cost, const QString& currency);
  // The message of a print sent to a paused printer, whose queue holds the
  // pages; with their estimated cost when it is above 0, as on success.
  static QString pausedMessage(const QString& printer, int pages, double cost, const QString& currency);

 private:
  // Names the photos a preparation left out, with those named before it.
  using LeftOutCallback = std::function<void(const QStringList&)>;

  QCoro::Task<void> run();
  QCoro::Task<Result<int>> printStep(int token, QString printer, PaperSizeModel paper, double gamma,
                                     BackgroundPrintSettings settings, PrintSendingCallback onSending,
                                     LeftOutCallback onLeftOut, PreviewCompanion companion);
  // Shows the stage in the progress dialog (Cancel stops the run) and lets it
  // paint; false when the run was cancelled or a newer one started meanwhile.
  QCoro::Task<bool> enterStage(int token, QString message);
  PrintProgressCallback progressFor(int token);
  // True once the run was cancelled or a newer one started.
  std::function<bool()> cancelledFor(int token);
  // `onSending`, telling first in the progress dialog that the pages go.
  PrintSendingCallback sendingFor(int token, PrintSendingCallback onSending);
  DirectPrintRequest directRequest(int token, QString printer, PaperSizeModel paper, double gamma,
                                   PrintSendingCallback onSending, LeftOutCallback onLeftOut,
                                   PreviewCompanion companion);
  PrintJobMeta metaFor(const QList<ImageItem>& images) const;
  // The copies of `images` that print: none of a photo in `leftOut`.
  static int copiesPrinted(const QList<ImageItem>& images, const QStringList& leftOut);
  // The closing of a run: the dialog and the button, only for the latest run.
  void finishRun(int runId);
  // Keeps each print about to be sent as pending in the statistics, on the
  // disk before its pages leave, and adds its tag to `sent`. `meta` is read
  // at each sending: what the preparation left out by then is not counted.
  static PrintSendingCallback keepPending(std::shared_ptr<PrintActionServices> services,
                                          std::shared_ptr<const PrintJobMeta> meta, std::shared_ptr<QStringList> sent);
  // Cost and statistics of the pages sent with `printTag`; the success message. Never fails.
  static QString recordPrint(PrintActionServices& services, const PrintJobMeta& meta, int pages,
                             const QString& printTag);
  void yieldThen(std::function<void()> next);

  PrintSidebarState& state_;
  QPointer<QWidget> panel_;
  PrintProgressDialog& progress_;
  std::shared_ptr<PrintActionServices> services_;
  // Advanced by every run and by Cancel: a run whose token is no longer the
  // generation was cancelled (or overtaken by a newer run) and shows nothing more;
  // its progress reports are dropped. One flag for all runs would let a new
  // run revive a cancelled one that is still preparing.
  int printGeneration_ = 0;
  // Advanced by every run only: an older run's end leaves the newer run's dialog alone.
  int latestRun_ = 0;
};
