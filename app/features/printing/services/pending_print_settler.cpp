#include "app/features/printing/services/pending_print_settler.h"

#include <QPointer>

#include "app/core/services/app_console.h"
#include "app/features/stats/event_stats_service.h"

bool PendingPrintSettler::wasTaken(const PrintJobState& job) {
  if (job.state == QStringLiteral("canceled") || job.state == QStringLiteral("aborted")) return false;
  return job.documents > 0 || job.state == QStringLiteral("completed");
}

QCoro::Task<int> PendingPrintSettler::settle(EventStatsService* stats, PrintingChannelGateway gateway) {
  QPointer<EventStatsService> service(stats);
  if (!service) co_return 0;
  int counted = 0;
  for (const QString& tag : service->pendingPrints()) {
    std::optional<PrintJobState> job;
    try {
      auto asking = gateway.findPrintJob(tag);
      job = co_await asking;
    } catch (const ChannelCallError& e) {
      // Nothing is decided without an answer: the print stays pending.
      AppConsole::print(QStringLiteral("ERROR: [PRINT] a pending print could not be looked up: ") +
                        QString::fromStdString(e.what()));
      co_return counted;
    }
    if (!service) co_return counted;
    const bool taken = job && wasTaken(*job);
    const QString verdict = taken ? QStringLiteral("counted") : QStringLiteral("dropped");
    AppConsole::print(QStringLiteral("[PRINT] pending print %1: %2, %3")
                          .arg(tag, job ? QStringLiteral("job %1 %2").arg(job->jobId).arg(job->state)
                                        : QStringLiteral("unknown to the print system"),
                               verdict));
    if (const Result<void> settled = service->settlePending(tag, taken); settled.isFailure())
      AppConsole::print(QStringLiteral("ERROR: [PRINT] ") + settled.error()->message);
    if (taken) ++counted;
  }
  co_return counted;
}
