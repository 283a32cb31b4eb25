// What the print panel's print action calls: the print engine, the gamma
// prompt, the price and the statistics. By default the registered services;
// tests stand in for them.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/image_item.h"
#include "app/core/models/result.h"
#include "app/features/printing/models/background_print_settings.h"
#include "app/features/printing/models/direct_print_request.h"
#include "app/features/printing/models/paper_size_model.h"
#include "app/features/printing/models/prepared_print_job.h"
#include "app/features/printing/models/preview_companion.h"
#include "app/features/printing/models/print_progress_callback.h"
#include "app/features/printing/models/print_queue_state.h"
#include "app/features/printing/models/print_sending_callback.h"
#include "app/features/printing/models/printer_model.h"
#include "app/features/stats/print_job_meta.h"

class PrintActionServices {
 public:
  virtual ~PrintActionServices() = default;

  static std::shared_ptr<PrintActionServices> registered();

  // None when the host has no default printer or cannot say.
  virtual QCoro::Task<std::optional<PrinterModel>> defaultPrinter() = 0;
  virtual QCoro::Task<void> setDefaultPrinterAndPaper(QString printer, QString paperName) = 0;
  // None when the prompt was closed.
  virtual QCoro::Task<std::optional<double>> promptGamma(QPointer<QWidget> context, double gamma) = 0;

  // Of these picture files, those that cannot be drawn into a cell of a print
  // with `settings`: the decode at the cell's size decides, not the header,
  // and a decode that does not end within its time limit fails. Each is
  // decoded once, into its print copy; `onChecked(done, total)` follows them.
  // Once `isCancelled` no more are started, and the answer does not count.
  virtual QCoro::Task<QStringList> undrawable(QStringList paths, BackgroundPrintSettings settings,
                                              std::function<void(int done, int total)> onChecked,
                                              std::function<bool()> isCancelled) = 0;
  // Of the frame files the photos with copies are printed with, those that
  // cannot be drawn (too large, not a picture, no answer in time): their
  // cells print without the frame.
  virtual QCoro::Task<QStringList> unreadableFrames(QList<ImageItem> photos) = 0;
  // Of the `frames` unreadableFrames named, those it found readable but too
  // large to draw, so the operator is told why.
  virtual QStringList tooLargeFrames(const QStringList& frames) = 0;

  // The photos' files are asked about on a worker.
  virtual QCoro::Task<QString> buildCacheKey(QList<ImageItem> images, BackgroundPrintSettings settings) = 0;
  virtual std::optional<PreparedPrintJob> getJob(const QString& key) = 0;
  virtual bool isPreparing() = 0;
  // `isCancelled`: the run gave up; it is let go without the job.
  virtual QCoro::Task<std::optional<PreparedPrintJob>> prepareNowAndGet(QList<ImageItem> images,
                                                                        PrintProgressCallback onProgress,
                                                                        BackgroundPrintSettings settings,
                                                                        std::function<bool()> isCancelled) = 0;
  virtual void cancelPreparation() = 0;
  virtual void invalidatePreparation() = 0;

  // Both answer the number of pages sent. `onSending`: the preview closed and
  // the pages go to the printer; `companion`: what the preview tells and
  // whom it calls as it opens (the direct path's are in the request).
  virtual QCoro::Task<Result<int>> executePrint(QPointer<QWidget> context, PreparedPrintJob job, PaperSizeModel paper,
                                                QString printer, BackgroundPrintSettings settings,
                                                PrintSendingCallback onSending, PreviewCompanion companion) = 0;
  virtual QCoro::Task<Result<int>> printDirect(DirectPrintRequest request) = 0;
  // The printer's queue as the print server reports it; an empty name asks
  // only whether the server answers.
  virtual QCoro::Task<PrintQueueState> printerState(QString printer) = 0;

  virtual double pricePerPage() = 0;
  virtual QString currency() = 0;
  // A print about to be sent, kept until it is recorded or dropped; the task
  // ends once that is on the disk.
  virtual QCoro::Task<Result<void>> recordPending(QString printTag, PrintJobMeta meta, int pages, double cost) = 0;
  virtual void dropPending(const QString& printTag) = 0;
  // Counts the print sent with `printTag` and forgets it as pending, at once.
  virtual Result<void> recordPrint(const PrintJobMeta& meta, int pages, double cost, const QString& printTag) = 0;
};
