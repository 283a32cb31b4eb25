// Settles the prints that a program which ended too soon left pending in the
// statistics: one the print system took is counted once, one it never took
// is forgotten (its job cancelled when CUPS holds one without the pages),
// and one it cannot be asked about waits for the next start.
#pragma once

#include <qcoro/qcorotask.h>

#include "app/features/printing/platform/printing_channel_gateway.h"

class EventStatsService;

class PendingPrintSettler {
 public:
  PendingPrintSettler() = delete;

  // Whether a job in this state was taken: its pages arrived and it was
  // neither cancelled nor aborted (a job whose sender ended halfway is
  // aborted by CUPS later, and holds no document meanwhile).
  static bool wasTaken(const PrintJobState& job);
  // Not yet printed, cancelled or aborted.
  static bool isOpen(const PrintJobState& job);

  // Asks the host about every print pending when it starts; the number counted.
  static QCoro::Task<int> settle(EventStatsService* stats, PrintingChannelGateway gateway = PrintingChannelGateway());
};
