#include "app/features/printing/services/background_print_preparer.h"

#include <QPointer>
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
  return currentJobKey_ == key && currentJob_ && currentJob_->isFilesValid();
}

std::optional<PreparedPrintJob> BackgroundPrintPreparer::getJob(const QString& key) const {
  if (isReady(key)) return currentJob_;
  return std::nullopt;
}

void BackgroundPrintPreparer::schedulePreparation(QList<ImageItem> images, BackgroundPrintSettings settings) {
  if (!canPrepare(images, settings)) return;
  QPointer<BackgroundPrintPreparer> self(this);
  std::function<void()> fire = [self, images, settings] {
    if (!self) return;
    try {
      const QString key = ServiceLocator::get<PrintingWorkflowOrchestrator>().buildCacheKey(images, settings);
      if (!self->isReady(key)) self->startRun(images, settings, key);
    } catch (const std::exception& e) {
      AppConsole::print(QStringLiteral("ERROR: BackgroundPrintPreparer - scheduling failed: ") +
                        QString::fromUtf8(e.what()));
    }
  };
  debounceTimer_ = clock_->singleShot(options_.debounce.count(), std::move(fire));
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

QCoro::Task<void> BackgroundPrintPreparer::run(QList<ImageItem> images, BackgroundPrintSettings settings, QString key,
                                               PrintProgressCallback onProgress) {
  if (isReady(key)) co_return;
  if (runningKey_) {
    pendingRequest_ = Request{std::move(images), key, std::move(settings)};
    co_return;
  }
  runningKey_ = key;
  cancelled_ = false;
  emit changed();

  QPointer<BackgroundPrintPreparer> self(this);
  try {
    PrintingWorkflowOrchestrator& orchestrator = ServiceLocator::get<PrintingWorkflowOrchestrator>();
    PrintProgressCallback callback = [self, onProgress](int current, int total, const QString& stage,
                                                        const std::optional<QString>& detail) {
      if (!self || self->cancelled_) throw PreparationCancelled();
      if (onProgress) onProgress(current, total, stage, detail);
      if (self->progressListener_) self->progressListener_(current, total, stage, detail);
    };
    auto preparing = orchestrator.prepareForPrint(images, std::move(callback), settings);
    const Result<PreparedPrintJob> result = co_await preparing;
    if (!self) {
      if (result.isSuccess()) startCleanup(result.value());
      co_return;
    }
    if (cancelled_) {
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
  cancelled_ = false;
  pendingRequest_.reset();

  QPointer<BackgroundPrintPreparer> self(this);
  const int waiter = ++nextWaiter_;
  const auto called = [&isCancelled] { return isCancelled && isCancelled(); };
  // Only this call's own listener goes: a newer caller may have attached its own meanwhile.
  const auto detach = [this, waiter] {
    if (listenerOwner_ != waiter) return;
    progressListener_ = {};
    listenerOwner_ = 0;
  };
  try {
    const QString key = ServiceLocator::get<PrintingWorkflowOrchestrator>().buildCacheKey(images, settings);
    if (isReady(key)) co_return currentJob_;

    progressListener_ = [self, key, onProgress](int current, int total, const QString& stage,
                                                const std::optional<QString>& detail) {
      if (self && self->runningKey_ == key && onProgress) onProgress(current, total, stage, detail);
    };
    listenerOwner_ = waiter;
    const qint64 deadline = clock_->nowMs() + options_.waitLimit.count();
    while (runningKey_ && clock_->nowMs() < deadline) {
      pendingRequest_.reset();
      if (isReady(key)) {
        detach();
        co_return currentJob_;
      }
      auto waiting = clock_->sleep(options_.waitPoll.count());
      co_await waiting;
      if (!self) co_return std::nullopt;
      if (called()) {
        detach();
        co_return std::nullopt;
      }
    }
    detach();
    if (isReady(key)) co_return currentJob_;
    if (cancelled_ || called()) co_return getJob(key);

    auto running = run(images, settings, key, onProgress);
    co_await running;
    if (!self) co_return std::nullopt;
    co_return getJob(key);
  } catch (...) {
    if (self) detach();
    throw;
  }
}

void BackgroundPrintPreparer::cancel() {
  debounceTimer_.reset();
  cancelled_ = true;
  pendingRequest_.reset();
}

void BackgroundPrintPreparer::invalidate() {
  debounceTimer_.reset();
  cancelled_ = true;
  pendingRequest_.reset();
  std::optional<PreparedPrintJob> dropped = std::move(currentJob_);
  currentJob_.reset();
  currentJobKey_.reset();
  if (dropped) startCleanup(*dropped);
  emit changed();
}
