/*
 * Goes through the pending tags one at a time: asks the gateway for the job, judges it with
 * wasTaken, cancels an open job that was not taken, and passes the verdict to settlePending. The
 * service is held by a QPointer and tested again after the waits, because it may be destroyed
 * while the coroutine is suspended.
 */
#include "app/features/printing/services/pending_print_settler.h"

#include <QPointer>

#include "app/core/services/app_console.h"
#include "app/features/stats/event_stats_service.h"

// The ending is tested before the documents: a canceled job with 2 documents was not taken, while
// a completed one that reports 0 was.
bool PendingPrintSettler::wasTaken(const PrintJobState& job) {
  if (job.state == QStringLiteral("canceled") || job.state == QStringLiteral("aborted")) return false;
  return job.documents > 0 || job.state == QStringLiteral("completed");
}

bool PendingPrintSettler::isOpen(const PrintJobState& job) {
  return job.state == QStringLiteral("pending") || job.state == QStringLiteral("held") ||
         job.state == QStringLiteral("processing") || job.state == QStringLiteral("stopped");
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
      // The first failed lookup ends the whole round, so the tags after this one stay pending too.
      co_return counted;
    }
    if (!service) co_return counted;
    // A tag without a job counts as not taken and is dropped.
    const bool taken = job && wasTaken(*job);
    QString verdict = taken ? QStringLiteral("counted") : QStringLiteral("dropped");
    // Ended between creating the job and sending its pages: CUPS would hold
    // the empty job for a long while, so it goes now.
    if (job && !taken && isOpen(*job)) {
      try {
        auto cancelling = gateway.cancelEmptyPrintJob(tag);
        if (co_await cancelling) verdict += QStringLiteral(", its empty job cancelled");
      } catch (const ChannelCallError& e) {
        // A failed cancel is only reported; the print is still settled as dropped below.
        AppConsole::print(QStringLiteral("ERROR: [PRINT] the empty job of a pending print could not be cancelled: ") +
                          QString::fromStdString(e.what()));
      }
      if (!service) co_return counted;
    }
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
