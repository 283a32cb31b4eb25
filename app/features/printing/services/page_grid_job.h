// One page-grid job of the host: starts it through the gateway and follows it
// until it completes, fails or runs out of time.
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

#include "app/features/printing/platform/printing_channel_gateway.h"
#include "app/features/printing/services/print_clock.h"

// A page-grid job that could not be started or followed, did not finish in
// time, or reported a failed run; what() is the reason (in the operator's
// words when the disk had no room for the pages).
class PageGridJobError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PageGridJob {
 public:
  struct Options {
    std::chrono::milliseconds pollInterval{100};
    // The host's compositor has ten minutes; a job still unfinished after
    // this fails, so a hung run never blocks later preparations.
    std::chrono::milliseconds timeLimit{std::chrono::minutes(15)};
    // The reason given for a failed run that reports none.
    QString failureWithoutMessage = QStringLiteral("Grid creation failed");
  };
  // Called after each poll that found the job unfinished, with the number of
  // such polls so far (from 1); may throw to stop following the job.
  using OnPending = std::function<void(int polls)>;

  // Completes when the job reports success. Throws PageGridJobError, a
  // ChannelCallError of the gateway, or what `onPending` throws; a job left
  // unfinished that way is cancelled in the host first, so its compositor
  // ends with it and its pages stay as far as they were written.
  static QCoro::Task<void> run(PrintingChannelGateway gateway, GridJobRequest request,
                               std::shared_ptr<PrintClock> clock, Options options, OnPending onPending);
};
