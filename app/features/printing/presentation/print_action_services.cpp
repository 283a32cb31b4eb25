#include "app/features/printing/presentation/print_action_services.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <vector>

#include "app/core/services/billing_settings_service.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/features/printing/domain/native_v2_adapter.h"
#include "app/features/printing/presentation/gamma_prompt_dialog.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/features/printing/services/printing_service.h"
#include "app/features/printing/services/printing_workflow_orchestrator.h"
#include "app/features/stats/event_stats_service.h"

namespace {

class RegisteredPrintServices : public PrintActionServices {
 public:
  QCoro::Task<std::optional<PrinterModel>> defaultPrinter() override {
    auto asking = ServiceLocator::get<PrintingService>().getDefaultPrinter();
    const Result<std::optional<PrinterModel>> found = co_await asking;
    if (found.isFailure()) co_return std::nullopt;
    co_return found.value();
  }
  QCoro::Task<void> setDefaultPrinterAndPaper(QString printer, QString paperName) override {
    auto setting = ServiceLocator::get<PrintingService>().setDefaultPrinterAndPaper(printer, paperName);
    co_await setting;
  }
  QCoro::Task<std::optional<double>> promptGamma(QPointer<QWidget> context, double gamma) override {
    if (!context) co_return std::nullopt;
    auto asking = GammaPromptDialog::show(context, gamma);
    co_return co_await asking;
  }
  QCoro::Task<QStringList> undrawable(QStringList paths, BackgroundPrintSettings settings) override {
    const int maxEdge = NativeV2Adapter().printCopyMaxEdge(settings, PrintSourceProvider::kDefaultMaxEdge);
    // The print copies are made now (the print needs them anyway), each a
    // decode at the cell's size; a photo of which none could be made is
    // decoded once more to tell a picture that does not decode from a copy
    // that could not be stored.
    QStringList lacking = paths;
    if (auto* provider = ServiceLocator::tryGet<PrintSourceProvider>()) {
      std::vector<QCoro::Task<QString>> baking;
      for (const QString& path : paths)
        if (!provider->peekFastBakePath(path, maxEdge)) baking.push_back(provider->getFastBakePath(path, maxEdge));
      for (auto& task : baking) co_await task;
      lacking.clear();
      for (const QString& path : paths)
        if (!provider->peekFastBakePath(path, maxEdge)) lacking << path;
    }
    if (lacking.isEmpty()) co_return QStringList();
    // A pool of this check's own: nothing it needs goes with the services.
    QThreadPool pool;
    QFuture<QStringList> checking = QtConcurrent::run(&pool, [lacking, maxEdge] {
      QStringList failed;
      for (const QString& path : lacking)
        if (!PrintSourceProvider::decodesForPrint(path, maxEdge)) failed << path;
      return failed;
    });
    co_return co_await checking;
  }
  QString buildCacheKey(const QList<ImageItem>& images, const BackgroundPrintSettings& settings) override {
    return ServiceLocator::get<PrintingWorkflowOrchestrator>().buildCacheKey(images, settings);
  }
  std::optional<PreparedPrintJob> getJob(const QString& key) override { return preparer().getJob(key); }
  bool isPreparing() override { return preparer().isPreparing(); }
  QCoro::Task<std::optional<PreparedPrintJob>> prepareNowAndGet(QList<ImageItem> images,
                                                                PrintProgressCallback onProgress,
                                                                BackgroundPrintSettings settings,
                                                                std::function<bool()> isCancelled) override {
    auto preparing = preparer().prepareNowAndGet(std::move(images), std::move(onProgress), std::move(settings),
                                                 std::move(isCancelled));
    co_return co_await preparing;
  }
  void cancelPreparation() override { preparer().cancel(); }
  void invalidatePreparation() override { preparer().invalidate(); }
  QCoro::Task<Result<int>> executePrint(QPointer<QWidget> context, PreparedPrintJob job, PaperSizeModel paper,
                                        QString printer, BackgroundPrintSettings settings,
                                        PrintSendingCallback onSending) override {
    auto printing = ServiceLocator::get<PrintingWorkflowOrchestrator>().executePrint(
        context, std::move(job), std::move(paper), std::move(printer), std::move(settings), std::move(onSending));
    co_return co_await printing;
  }
  QCoro::Task<Result<int>> printDirect(DirectPrintRequest request) override {
    auto printing = ServiceLocator::get<PrintingService>().printImagesWithLayoutAdvanced(std::move(request));
    co_return co_await printing;
  }
  QCoro::Task<PrintQueueState> printerState(QString printer) override {
    auto asking = ServiceLocator::get<PrintingService>().getPrinterState(std::move(printer));
    co_return co_await asking;
  }
  double pricePerPage() override { return BillingSettingsService::getPricePerPage(); }
  QString currency() override { return BillingSettingsService::getCurrency(); }
  QCoro::Task<Result<void>> recordPending(QString printTag, PrintJobMeta meta, int pages, double cost) override {
    return ServiceLocator::get<EventStatsService>().recordPending(std::move(printTag), std::move(meta), pages, cost);
  }
  void dropPending(const QString& printTag) override { ServiceLocator::get<EventStatsService>().dropPending(printTag); }
  Result<void> recordPrint(const PrintJobMeta& meta, int pages, double cost, const QString& printTag) override {
    return ServiceLocator::get<EventStatsService>().recordPrint(meta, pages, cost, printTag);
  }

 private:
  static BackgroundPrintPreparer& preparer() { return ServiceLocator::get<BackgroundPrintPreparer>(); }
};

}  // namespace

std::shared_ptr<PrintActionServices> PrintActionServices::registered() {
  return std::make_shared<RegisteredPrintServices>();
}
