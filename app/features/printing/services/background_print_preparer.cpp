#include "app/features/printing/services/background_print_preparer.h"

#include <QPointer>
#include <QScopeGuard>
#include <exception>
#include <stdexcept>

#include "app/core/services/app_console.h"
#include "app/core/services/service_locator.h"
#include "app/features/printing/services/printing_workflow_orchestrator.h"

namespace {

// Thrown from the progress callback to end a cancelled preparation.
class PreparationCancelled : public std::runtime_error {
 public:
  PreparationCancelled() : std::runtime_error("Preparation cancelled") {}
};

bool canPrepare(const QList<ImageItem>& images, const BackgroundPrintSettings& settings) {
  return !images.isEmpty() && settings.paper.has_value();
}

}  // namespace

BackgroundPrintPreparer::BackgroundPrintPreparer(QObject* parent)
    : BackgroundPrintPreparer(nullptr, Options(), parent) {}

BackgroundPrintPreparer::BackgroundPrintPreparer(std::shared_ptr<PrintClock> clock, Options options, QObject* parent)
    : QObject(parent), clock_(clock ? std::move(clock) : PrintClock::system()), options_(options) {}

BackgroundPrintPreparer::~BackgroundPrintPreparer() = default;

bool BackgroundPrintPreparer::isReady(const QString& key) const {
  return hasJobOf(key) && currentJob_->leftOut.isEmpty();
}

bool BackgroundPrintPreparer::hasJobOf(const QString& key) const {
  return currentJobKey_ == key && currentJob_ && currentJob_->isFilesValid();
}

std::optional<PreparedPrintJob> BackgroundPrintPreparer::getJob(const QString& key) const {
  if (isReady(key)) return currentJob_;
  return std::nullopt;
}

void BackgroundPrintPreparer::schedulePreparation(QList<ImageItem> images, BackgroundPrintSettings settings) {
  if (!canPrepare(images, settings)) return;
  QPointer<BackgroundPrintPreparer> self(this);
  const int request = ++scheduled_;
  std::function<void()> fire = [self, images, settings, request] {
    if (!self) return;
    QCoro::Task<void> starting = self->startScheduled(images, settings, request);  // runs on by itself
    Q_UNUSED(starting);
  };
  debounceTimer_ = clock_->singleShot(options_.debounce.count(), std::move(fire));
}

QCoro::Task<void> BackgroundPrintPreparer::startScheduled(QList<ImageItem> images, BackgroundPrintSettings settings,
                                                          int request) {
  QPointer<BackgroundPrintPreparer> self(this);
  QString key;
  try {
    auto keying = ServiceLocator::get<PrintingWorkflowOrchestrator>().buildCacheKey(images, settings);
    key = co_await keying;
  } catch (const std::exception& e) {
    AppConsole::print(QStringLiteral("ERROR: BackgroundPrintPreparer - scheduling failed: ") +
                      QString::fromUtf8(e.what()));
    co_return;
  }
  if (!self || request != scheduled_) co_return;
  if (!isReady(key)) startRun(std::move(images), std::move(settings), std::move(key));
}

void BackgroundPrintPreparer::startRun(QList<ImageItem> images, BackgroundPrintSettings settings, QString key) {
  // Runs on by itself; the coroutine frees itself when it ends.
  QCoro::Task<void> running = run(std::move(images), std::move(settings), std::move(key), {});
  Q_UNUSED(running);
}

void BackgroundPrintPreparer::startCleanup(const PreparedPrintJob& job) {
  QCoro::Task<void> cleaning = job.cleanup();
  Q_UNUSED(cleaning);
}

void BackgroundPrintPreparer::stopRunning() {
  if (runningStop_) *runningStop_ = true;
}

void BackgroundPrintPreparer::noteProgress(int current, int total, const QString& stage) {
  auto report = std::make_tuple(current, total, stage);
  if (lastReport_ == report) return;
  lastReport_ = std::move(report);
  lastAdvanceMs_ = clock_->nowMs();
}

QCoro::Task<void> BackgroundPrintPreparer::run(QList<ImageItem> images, BackgroundPrintSettings settings, QString key,
                                               PrintProgressCallback onProgress) {
  if (isReady(key)) co_return;
  if (runningKey_) {
    // A running preparation of pages the panel no longer shows (photos and
    // copies still coming in when it began) is stopped at its next report,
    // its finished pages kept in the page cache: left to run, it would be
    // what a Print finds running, "other pages", and the rest made twice.
    // While a Print waits, the run is its own or the one it joined: the
    // request waits its turn.
    if (*runningKey_ != key && printsWaiting_ == 0) stopRunning();
    pendingRequest_ = Request{std::move(images), key, std::move(settings)};
    co_return;
  }
  runningKey_ = key;
  cancelled_ = false;
  const auto stop = std::make_shared<bool>(false);
  runningStop_ = stop;
  lastReport_.reset();
  lastAdvanceMs_ = clock_->nowMs();
  emit changed();

  QPointer<BackgroundPrintPreparer> self(this);
  try {
    PrintingWorkflowOrchestrator& orchestrator = ServiceLocator::get<PrintingWorkflowOrchestrator>();
    PrintProgressCallback callback = [self, onProgress, stop](int current, int total, const QString& stage,
                                                              const std::optional<QString>& detail) {
      if (!self || self->cancelled_ || *stop) throw PreparationCancelled();
      self->noteProgress(current, total, stage);
      if (onProgress) onProgress(current, total, stage, detail);
      if (self->progressListener_) self->progressListener_(current, total, stage, detail);
    };
    auto preparing = orchestrator.prepareForPrint(images, std::move(callback), settings);
    const Result<PreparedPrintJob> result = co_await preparing;
    if (!self) {
      if (result.isSuccess()) startCleanup(result.value());
      co_return;
    }
    if (cancelled_ || *stop) {
      if (result.isSuccess()) startCleanup(result.value());
    } else if (result.isSuccess()) {
      std::optional<PreparedPrintJob> previous = std::move(currentJob_);
      currentJob_ = result.value();
      currentJobKey_ = key;
      // The replaced job's files go, unless the new job is that very job. A
      // job of the same key that is being replaced lost a file and is of no
      // use, so its files go as well.
      if (previous && previous->pagePaths != currentJob_->pagePaths) startCleanup(*previous);
    } else {
      AppConsole::print(QStringLiteral("BG_PREPARER: preparation failed: ") + result.error()->message);
    }
  } catch (const std::exception& e) {
    if (self)
      AppConsole::print(QStringLiteral("BG_PREPARER: preparation failed: ") + QString::fromUtf8(e.what()));
  }
  if (!self) co_return;

  runningKey_.reset();
  runningStop_.reset();
  emit changed();
  std::optional<Request> pending = std::move(pendingRequest_);
  pendingRequest_.reset();
  if (pending && !isReady(pending->key)) startRun(pending->images, pending->settings, pending->key);
}

QCoro::Task<std::optional<PreparedPrintJob>> BackgroundPrintPreparer::prepareNowAndGet(
    QList<ImageItem> images, PrintProgressCallback onProgress, BackgroundPrintSettings settings,
    std::function<bool()> isCancelled) {
  if (!canPrepare(images, settings)) co_return std::nullopt;
  debounceTimer_.reset();
  ++scheduled_;
  cancelled_ = false;
  pendingRequest_.reset();

  QPointer<BackgroundPrintPreparer> self(this);
  ++printsWaiting_;
  const auto waited = qScopeGuard([self] {
    if (self) --self->printsWaiting_;
  });
  const int waiter = ++nextWaiter_;
  const auto called = [&isCancelled] { return isCancelled && isCancelled(); };
  // Only this call's own listener goes: a newer caller may have attached its own meanwhile.
  const auto detach = [this, waiter] {
    if (listenerOwner_ != waiter) return;
    progressListener_ = {};
    listenerOwner_ = 0;
  };
  try {
    auto keying = ServiceLocator::get<PrintingWorkflowOrchestrator>().buildCacheKey(images, settings);
    const QString key = co_await keying;
    if (!self || called()) co_return std::nullopt;
    // Copies: co_return moves from any lvalue it is given (QCoro takes it as a
    // forwarding reference), which would leave the kept job without pages.
    if (isReady(key)) co_return keptJob();

    progressListener_ = [self, key, onProgress](int current, int total, const QString& stage,
                                                const std::optional<QString>& detail) {
      if (self && self->runningKey_ == key && onProgress) onProgress(current, total, stage, detail);
    };
    listenerOwner_ = waiter;
    // A running preparation of these pages is joined while it advances; one
    // of other pages, or one that stopped advancing, is stopped and waited
    // for (it ends at its next progress report), so that no page is ever
    // made twice at once.
    const qint64 waitStart = clock_->nowMs();
    std::optional<qint64> stoppedAt;
    if (runningKey_ == key) AppConsole::print(QStringLiteral("BG_PREPARER: joining the running preparation of these pages"));
    while (runningKey_) {
      pendingRequest_.reset();
      if (isReady(key)) {
        detach();
        co_return keptJob();
      }
      const qint64 now = clock_->nowMs();
      if (!stoppedAt && (runningKey_ != key || now - std::max(waitStart, lastAdvanceMs_) >= options_.stallLimit.count())) {
        AppConsole::print(QStringLiteral("BG_PREPARER: stopping the running preparation: ") +
                          (runningKey_ != key ? QStringLiteral("other pages") : QStringLiteral("no progress")));
        stopRunning();
        stoppedAt = now;
      }
      if (stoppedAt && now - *stoppedAt >= options_.waitLimit.count()) break;
      auto waiting = clock_->sleep(options_.waitPoll.count());
      co_await waiting;
      if (!self) co_return std::nullopt;
      if (called()) {
        detach();
        co_return std::nullopt;
      }
    }
    detach();
    if (isReady(key)) co_return keptJob();
    if (cancelled_ || called()) co_return getJob(key);

    auto running = run(images, settings, key, onProgress);
    co_await running;
    if (!self) co_return std::nullopt;
    // This print's own preparation: its job, whatever it had to leave out.
    if (hasJobOf(key)) co_return keptJob();
    co_return std::nullopt;
  } catch (...) {
    if (self) detach();
    throw;
  }
}

void BackgroundPrintPreparer::cancel() {
  debounceTimer_.reset();
  ++scheduled_;
  cancelled_ = true;
  pendingRequest_.reset();
}

void BackgroundPrintPreparer::invalidate() {
  debounceTimer_.reset();
  ++scheduled_;
  cancelled_ = true;
  pendingRequest_.reset();
  std::optional<PreparedPrintJob> dropped = std::move(currentJob_);
  currentJob_.reset();
  currentJobKey_.reset();
  if (dropped) startCleanup(*dropped);
  emit changed();
}
