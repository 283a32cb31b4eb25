// An orchestrator whose preparations the test holds and releases, for the
// preparer and for the print that waits on it.
#pragma once

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <vector>

#include "app/features/printing/services/printing_workflow_orchestrator.h"

namespace flowtest {

// Prepares a one-page job per call; while `hold` is set each preparation
// waits for release() between its two progress reports, and advance()
// reports progress in between.
class HeldOrchestrator : public PrintingWorkflowOrchestrator {
 public:
  explicit HeldOrchestrator(QString work) : PrintingWorkflowOrchestrator(Dependencies()), work_(std::move(work)) {}

  bool hold = false;
  QStringList leftOut;  // the photos each job says it left out
  QStringList started;  // keys, in start order
  int finished = 0;

  static QString keyOf(const QList<ImageItem>& images, const BackgroundPrintSettings& settings) {
    QString key;
    for (const ImageItem& photo : images) key += photo.id + QString::number(photo.duplicateCount) + "|";
    return key + QString::number(settings.rows);
  }
  QCoro::Task<QString> buildCacheKey(QList<ImageItem> images, BackgroundPrintSettings settings) override {
    co_return keyOf(images, settings);
  }

  QCoro::Task<Result<PreparedPrintJob>> prepareForPrint(QList<ImageItem> images, PrintProgressCallback onProgress,
                                                        BackgroundPrintSettings settings) override {
    const QString key = keyOf(images, settings);
    started.append(key);
    const QString folder = work_ + "/print_bg_" + QString::number(started.size());
    QDir().mkpath(folder);
    PreparedPrintJob job;
    job.cacheKey = key;
    job.pagePaths = {folder + "/page_000.jpg"};
    job.tempFiles = {folder};
    job.leftOut = leftOut;
    QFile page(job.pagePaths[0]);
    page.open(QIODevice::WriteOnly);
    page.write("page");
    page.close();
    std::optional<QString> failure;
    try {
      onProgress(0, 1, "Preparing images", std::nullopt);
      if (hold) {
        auto gate = std::make_shared<Gate>();
        gate->open.start();
        gate->onProgress = onProgress;
        gates_.push_back(gate);
        QFuture<void> opened = gate->open.future();
        co_await opened;
      }
      onProgress(1, 1, "Complete", std::nullopt);
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    ++finished;
    if (failure) co_return Failure{GenericError(*failure, "PREPARE_ERROR")};
    co_return Success{job};
  }

  // Lets the oldest held preparation go on.
  void release() {
    if (gates_.empty()) return;
    auto gate = gates_.front();
    gates_.erase(gates_.begin());
    gate->open.finish();
  }
  bool holding() const { return !gates_.empty(); }
  // The oldest held preparation reports progress while it stays held; when
  // the report throws (the preparation was stopped) it goes on to its end.
  void advance() {
    if (gates_.empty()) return;
    auto gate = gates_.front();
    try {
      gate->onProgress(++gate->done, 1000, "Creating print pages...", std::nullopt);
    } catch (const std::exception&) {
      release();
    }
  }

 private:
  struct Gate {
    QPromise<void> open;
    PrintProgressCallback onProgress;
    int done = 0;
  };
  QString work_;
  std::vector<std::shared_ptr<Gate>> gates_;
};

}  // namespace flowtest
