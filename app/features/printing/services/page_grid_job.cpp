#include "app/features/printing/services/page_grid_job.h"

#include <optional>
#include <string>
#include <vector>

#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/features/printing/platform/print_cache_files.h"

namespace {

// The host's errorCode of a run it stopped for making no page in time.
constexpr const char* kNoProgressCode = "NO_PROGRESS";

// Counts the pages written so far; a page once written is not asked again.
class WrittenPages {
 public:
  explicit WrittenPages(const QStringList& pages) : waiting_(pages.begin(), pages.end()) {}
  int count() {
    const auto before = waiting_.size();
    std::erase_if(waiting_, [](const QString& page) { return PrintCacheFiles::isFile(page); });
    made_ += static_cast<int>(before - waiting_.size());
    return made_;
  }

 private:
  std::vector<QString> waiting_;
  int made_ = 0;
};

}  // namespace

QCoro::Task<void> PageGridJob::run(PrintingChannelGateway gateway, GridJobRequest request,
                                   std::shared_ptr<PrintClock> clock, Options options, OnPending onPending) {
  WrittenPages written(request.outputPaths);
  auto starting = gateway.createGridImagesFastAsync(std::move(request));
  const qint64 jobId = co_await starting;
  qint64 lastPageMs = clock->nowMs();
  int made = 0;
  // Set once the host reported the job's end: nothing is left to stop.
  bool ended = false;
  std::exception_ptr failure;
  try {
    for (;;) {
      auto waiting = clock->sleep(options.pollInterval.count());
      co_await waiting;
      auto checking = gateway.checkGridJobStatus(jobId);
      const engine::ValueMap status = co_await checking;

      const auto completed = status.find("completed");
      if (completed != status.end() && completed->second.asBool().value_or(false)) {
        ended = true;
        const auto success = status.find("success");
        if (success != status.end() && success->second.asBool().value_or(false)) co_return;
        std::string message;
        if (const auto it = status.find("errorMessage"); it != status.end())
          message = it->second.asString().value_or(std::string());
        if (message.empty()) message = options.failureWithoutMessage.toStdString();
        const auto code = status.find("errorCode");
        const std::optional<std::string> errorCode =
            code != status.end() ? code->second.asString() : std::optional<std::string>();
        // A full disk is the operator's to fix: said in the interface's words.
        if (errorCode == "DISK_FULL") {
          AppConsole::print(QStringLiteral("ERROR: [PRINT] ") + QString::fromStdString(message));
          throw PageGridJobError(loc::tr("אין מספיק מקום פנוי בדיסק").toStdString());
        }
        if (errorCode == kNoProgressCode) throw PageGridJobStalled(message);
        throw PageGridJobError(message);
      }
      const qint64 now = clock->nowMs();
      if (const int count = written.count(); count > made) {
        made = count;
        lastPageMs = now;
      }
      if (now - lastPageMs >= options.stallLimit.count()) {
        throw PageGridJobStalled("Page-grid job " + std::to_string(jobId) + " did not finish: no page was made for " +
                                 std::to_string(options.stallLimit.count() / 1000) + " s");
      }
      if (onPending) onPending(made);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Nobody follows the job any more (cancelled, out of time, the host not
  // answering about it): its compositor stops now instead of running on
  // beside the next preparation of the same pages.
  if (!ended) {
    try {
      auto stopping = gateway.cancelGridJob(jobId);
      co_await stopping;
    } catch (const std::exception& e) {
      AppConsole::print(QStringLiteral("BG_PREPARER: page-grid job ") + QString::number(jobId) +
                        QStringLiteral(" could not be stopped: ") + QString::fromUtf8(e.what()));
    }
  }
  std::rethrow_exception(failure);
}
