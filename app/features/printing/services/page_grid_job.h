// One page-grid job of the host: starts it through the gateway and follows it
// until it completes, fails or makes no page for too long.
#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <stdexcept>

#include "app/features/printing/platform/printing_channel_gateway.h"
#include "app/features/printing/services/print_clock.h"

// A page-grid job that could not be started or followed, made no page for
// too long, or reported a failed run; what() is the reason (in the
// operator's words when the disk had no room for the pages).
class PageGridJobError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A page-grid job stopped because it made no page within the limit, by the
// host or by its follower: the pages it finished are whole and may be kept.
class PageGridJobStalled : public PageGridJobError {
 public:
  using PageGridJobError::PageGridJobError;
};

class PageGridJob {
 public:
  struct Options {
    std::chrono::milliseconds pollInterval{100};
    // A job that makes no page for this long fails, so a hung run never
    // blocks later preparations; one that keeps making pages is followed
    // however long it takes. A minute above the host's own limit for its
    // compositor, so that the host's word on a stalled run comes first.
    std::chrono::milliseconds stallLimit{std::chrono::minutes(6)};
    // The reason given for a failed run that reports none.
    QString failureWithoutMessage = QStringLiteral("Grid creation failed");
  };
  // Called after each poll that found the job unfinished, with how many of
  // the request's pages are written so far (a page is written under its name
  // only once whole); may throw to stop following the job.
  using OnPending = std::function<void(int pagesMade)>;

  // Completes when the job reports success. Throws PageGridJobStalled,
  // PageGridJobError, a ChannelCallError of the gateway, or what `onPending`
  // throws; a job left unfinished that way is cancelled in the host first, so
  // its compositor ends with it and its pages stay as far as they were written.
  static QCoro::Task<void> run(PrintingChannelGateway gateway, GridJobRequest request,
                               std::shared_ptr<PrintClock> clock, Options options, OnPending onPending);
};
