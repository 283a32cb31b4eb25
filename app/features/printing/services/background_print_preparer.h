// Keeps the print job of the print panel's current state ready: prepares it
// in the background after a short debounce, holds the one finished job and
// the one request waiting behind a running preparation, and deletes the
// files of a job it replaces or drops. A print joins a running preparation of
// its own pages instead of making them a second time.
//
// Process-wide (registered at start-up); UI thread only. Notifies (changed)
// when a preparation starts, when it ends and when invalidate drops the job.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <qcoro/qcorotask.h>

#include "app/core/models/image_item.h"
#include "app/features/printing/models/background_print_settings.h"
#include "app/features/printing/models/prepared_print_job.h"
#include "app/features/printing/models/print_progress_callback.h"
#include "app/features/printing/services/page_grid_job.h"
#include "app/features/printing/services/print_clock.h"

class BackgroundPrintPreparer : public QObject {
  Q_OBJECT
 public:
  struct Options {
    std::chrono::milliseconds debounce{200};
    // prepareNowAndGet looks this often for a running preparation's job.
    std::chrono::milliseconds waitPoll{30};
    // It stops a running preparation of its own pages that made no progress
    // for this long. A minute above the page-grid job's own limit: a page
    // that is slow to make (one CPU, a busy machine) is no sign of a hung
    // preparation, and a stalled page run is stopped by its job first, with
    // its finished pages kept.
    std::chrono::milliseconds stallLimit{PageGridJob::Options().stallLimit + std::chrono::minutes(1)};
    // How long it waits for a stopped preparation to end.
    std::chrono::milliseconds waitLimit{std::chrono::seconds(60)};
  };

  // `clock` null: the system clock. The orchestrator is looked up in the
  // service registry when a preparation starts.
  explicit BackgroundPrintPreparer(QObject* parent = nullptr);
  BackgroundPrintPreparer(std::shared_ptr<PrintClock> clock, Options options, QObject* parent = nullptr);
  ~BackgroundPrintPreparer() override;

  bool isPreparing() const { return runningKey_.has_value(); }

  // Prepares the job of these photos and settings 200 ms after the last such
  // call, unless it is ready already. Ignored without photos or paper.
  // Virtual so that tests can record the requests.
  virtual void schedulePreparation(QList<ImageItem> images, BackgroundPrintSettings settings);

  // The kept job is for `key`, all its files are there and it left no cell
  // out (one that did is prepared again: its photos may have copies by now).
  bool isReady(const QString& key) const;
  std::optional<PreparedPrintJob> getJob(const QString& key) const;

  // The job for these photos and settings: the kept one, the one a running
  // preparation of the same key finishes (waited for as long as it advances,
  // its progress passed on), or a new preparation whose progress goes to
  // `onProgress`. A running preparation of other pages, or one that made no
  // progress for the stall limit, is stopped first: its finished pages stay in the page
  // cache for the new one. The job of a preparation this call ran is given
  // even when it left cells out. None without photos or paper, when cancelled
  // meanwhile, when the preparation failed, or when a stopped one did not end
  // within 60 s either. Once `isCancelled` answers true the caller is let go
  // at the next look (none) and starts nothing: a newer caller's wait and
  // progress stay as they are.
  QCoro::Task<std::optional<PreparedPrintJob>> prepareNowAndGet(QList<ImageItem> images,
                                                                PrintProgressCallback onProgress,
                                                                BackgroundPrintSettings settings,
                                                                std::function<bool()> isCancelled = {});

  // Stops the debounce and drops the waiting request; a running preparation
  // ends at its next progress report and its job is not kept. The kept job stays.
  void cancel();
  // As cancel, and drops the kept job (its files are deleted in the background).
  void invalidate();

 signals:
  void changed();

 private:
  struct Request {
    QList<ImageItem> images;
    QString key;
    BackgroundPrintSettings settings;
  };

  QCoro::Task<void> run(QList<ImageItem> images, BackgroundPrintSettings settings, QString key,
                        PrintProgressCallback onProgress);
  void startRun(QList<ImageItem> images, BackgroundPrintSettings settings, QString key);
  // The kept job is for `key` and all its files are there.
  bool hasJobOf(const QString& key) const;
  std::optional<PreparedPrintJob> keptJob() const { return currentJob_; }
  // The debounced request: its key (asked on a worker), then its run unless
  // that job is ready or a newer request, a cancel or a print came meanwhile.
  QCoro::Task<void> startScheduled(QList<ImageItem> images, BackgroundPrintSettings settings, int request);
  // The running preparation ends at its next progress report, without a job.
  void stopRunning();
  void noteProgress(int current, int total, const QString& stage);
  static void startCleanup(const PreparedPrintJob& job);

  std::shared_ptr<PrintClock> clock_;
  Options options_;
  std::unique_ptr<PrintClock::Timer> debounceTimer_;
  bool cancelled_ = false;
  std::optional<QString> runningKey_;  // the key of the running preparation
  std::shared_ptr<bool> runningStop_;  // set: the running preparation is to end
  // When the running preparation last advanced, and what it reported last.
  qint64 lastAdvanceMs_ = 0;
  std::optional<std::tuple<int, int, QString>> lastReport_;
  int scheduled_ = 0;  // the newest debounced request
  std::optional<PreparedPrintJob> currentJob_;
  std::optional<QString> currentJobKey_;
  std::optional<Request> pendingRequest_;
  PrintProgressCallback progressListener_;
  int listenerOwner_ = 0;  // the prepareNowAndGet call whose listener is attached
  int nextWaiter_ = 0;
  int printsWaiting_ = 0;  // prepareNowAndGet calls not yet ended
};
