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
  for (;;) {
    auto waiting = clock->sleep(options.pollInterval.count());
    co_await waiting;
    auto checking = gateway.checkGridJobStatus(jobId);
    const engine::ValueMap status = co_await checking;

    const auto completed = status.find("completed");
    if (completed != status.end() && completed->second.asBool().value_or(false)) {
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
}
