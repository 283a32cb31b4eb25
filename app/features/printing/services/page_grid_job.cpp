#include "app/features/printing/services/page_grid_job.h"

#include <string>

#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"

QCoro::Task<void> PageGridJob::run(PrintingChannelGateway gateway, GridJobRequest request,
                                   std::shared_ptr<PrintClock> clock, Options options, OnPending onPending) {
  auto starting = gateway.createGridImagesFastAsync(std::move(request));
  const qint64 jobId = co_await starting;
  const qint64 deadline = clock->nowMs() + options.timeLimit.count();
  int polls = 0;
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
        // A full disk is the operator's to fix: said in the interface's words.
        if (const auto it = status.find("errorCode"); it != status.end() && it->second.asString() == "DISK_FULL") {
          AppConsole::print(QStringLiteral("ERROR: [PRINT] ") + QString::fromStdString(message));
          throw PageGridJobError(loc::tr("אין מספיק מקום פנוי בדיסק").toStdString());
        }
        throw PageGridJobError(message);
      }
      ++polls;
      if (clock->nowMs() >= deadline) {
        throw PageGridJobError("Page-grid job " + std::to_string(jobId) + " did not finish within " +
                               std::to_string(options.timeLimit.count() / 1000) + " s");
      }
      if (onPending) onPending(polls);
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
