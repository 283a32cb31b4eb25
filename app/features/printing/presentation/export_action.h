// The print panel's "download" button: every copy of the photos as its own
// magnet picture (600 dpi, quality 98) in a folder the operator picks, then
// the offer to open that folder. Its progress has a Cancel that ends the
// export at once and says what was written until then.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

#include "app/core/models/image_item.h"
#include "app/core/models/result.h"
#include "app/core/services/clock.h"
#include "app/features/printing/services/export_service.h"

class AppDialog;
class PrintProgressDialog;
class PrintSidebarState;

class ExportAction : public QObject {
  Q_OBJECT
 public:
  static constexpr int kQuestionDelayMs = 250;

  struct Steps {
    // Empty: the registered ExportService.
    std::function<QCoro::Task<Result<ExportOutcome>>(int dpi, QList<ImageItem> images, int quality, QString folder,
                                                     ExportWatch watch)>
        exportImages;
    // Empty: FolderOpener::open.
    std::function<Result<void>(const QString& folder)> openFolder;
  };

  ExportAction(PrintSidebarState& state, QWidget* panel, PrintProgressDialog& progress, Steps steps = {},
               QObject* parent = nullptr);

  // Started by the export button; runs on by itself.
  void start();

  // The open-folder question while it is shown.
  AppDialog* question() const { return question_; }

 private:
  // One export from the operator's folder choice to its message.
  struct Run {
    QString folder;
    ExportOutcome sofar;
    bool over = false;  // told: finished or cancelled
  };
  QCoro::Task<void> run();
  void cancel(const std::shared_ptr<Run>& run);
  void askOpenFolder(const QString& folder, int count);

  PrintSidebarState& state_;
  QPointer<QWidget> panel_;
  PrintProgressDialog& progress_;
  Steps steps_;
  QPointer<AppDialog> question_;
  SingleShot questionLater_;
};
