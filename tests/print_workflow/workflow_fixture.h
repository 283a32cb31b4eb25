// Stand-ins for the print workflow suites: a hand-driven clock, a printing
// channel host that records requests and writes the page files, a page
// preview that picks pages or closes, and a private working folder with the
// services the workflow reads.
#pragma once

#include <QColor>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/models/image_item.h"
#include "app/core/services/frame_manager.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/models/background_print_settings.h"
#include "app/features/printing/models/prepared_print_job.h"
#include "app/features/printing/platform/printing_channel_gateway.h"
#include "app/features/printing/services/print_clock.h"
#include "app/features/printing/services/print_preview.h"
#include "app/features/printing/services/printing_workflow_orchestrator.h"
#include "engine/method_channel.h"
#include "tests/print_rules/store_fixture.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_util.h"

namespace flowtest {

using testutil::ManualClock;

// The host end of printing_channel. Page-grid requests are recorded and their
// page files written at once, or one every `pollsPerPage` polls; each job
// reports `pendingPolls` unfinished polls (and more while it has pages to
// write) before it completes as told, or is forgotten when cancelled; print
// requests are recorded.
class FakePrintHost {
 public:
  FakePrintHost();

  PrintingChannelGateway gateway() { return PrintingChannelGateway(&appSide_); }

  std::vector<engine::ValueMap> gridRequests;
  std::vector<engine::ValueMap> printRequests;
  int statusCalls = 0;
  std::vector<int32_t> cancelledJobs;  // cancelGridJob's ids, in order

  int pendingPolls = 0;
  bool neverComplete = false;
  bool writePages = true;
  int pollsPerPage = 0;              // 0: every page at the start
  std::optional<int> pagesToWrite;   // only the first this many pages are written
  std::optional<std::string> failRunWith;  // completed, success false, this errorMessage
  std::optional<std::string> failRunCode;  // and this errorCode
  std::optional<std::string> statusError;  // checkGridJobStatus answers this error code
  std::optional<std::string> printError;   // printWithLayoutWindows answers this error code
  // The print system's jobs by their print tag, as findPrintJob answers them;
  // an accepted print adds its own, completed. Unset: the server is down.
  std::optional<std::map<std::string, engine::ValueMap>> jobs = std::map<std::string, engine::ValueMap>();
  int lookups = 0;
  // cancelEmptyPrintJob: the tags asked for; a held job without documents
  // becomes cancelled and the answer is true.
  std::vector<std::string> cancelAsked;

  // The texts of a list in the n-th page-grid request (empty when absent).
  QStringList gridList(size_t request, const char* key) const;
  QStringList printedPages(size_t request) const;

 private:
  engine::BinaryMessenger messenger_;
  engine::MethodChannel hostSide_{&messenger_, "printing_channel"};
  engine::MethodChannel appSide_{&messenger_, "printing_channel"};
  struct Job {
    int polls = 0;
    QStringList pages;  // not yet written, in order
    int written = 0;
    QSize size;
  };
  // Writes the job's next page: white, carrying its own name so that no two are equal.
  void writeNextPage(Job& job);
  std::map<int32_t, Job> jobs_;
  int32_t nextJob_ = 1;
};

// Answers with the pages `pick` chooses, or closes (none) without one.
class FakePreview : public PrintPreview {
 public:
  std::function<std::optional<QStringList>(const QStringList& pages)> pick = [](const QStringList& p) {
    return std::optional<QStringList>(p);
  };
  std::vector<PrintPreviewRequest> shown;

  QCoro::Task<std::optional<QStringList>> show(PrintPreviewRequest request) override;
};

// A clean registry with a preferences store, EffectsManager, FrameManager and
// MagnetSizeManager, and a private working folder (STICKORA_WORK_DIR).
struct FlowEnv {
  RegisteredStore store;
  QTemporaryDir dir;
  std::string workPath = QDir(dir.path()).filePath("work").toStdString();
  testutil::ScopedEnv workDir{"STICKORA_WORK_DIR", workPath};
  EffectsManager* effects = nullptr;
  FrameManager* frames = nullptr;
  MagnetSizeManager* magnets = nullptr;

  FlowEnv();

  QString work() const { return QString::fromStdString(workPath); }
  // A picture of one colour (format by the name) beside, not inside, the working folder.
  QString photo(const QString& name, QColor colour, int width = 120, int height = 90) const;
  // Entries of the working folder whose names start with `prefix`.
  QStringList workEntries(const QString& prefix) const;
};

ImageItem photoItem(const QString& id, const QString& path, int copies, QSizeF dimensions = QSizeF(120, 90));
// A4, `rows` × `cols`, 1.5 mm margins, 100 dpi so pages stay small.
BackgroundPrintSettings settings(int rows = 2, int cols = 2);

PrintingWorkflowOrchestrator::Options fastOptions();
std::unique_ptr<PrintingWorkflowOrchestrator> orchestrator(FakePrintHost& host, std::shared_ptr<PrintClock> clock,
                                                           std::shared_ptr<PrintPreview> preview = nullptr,
                                                           PrintingWorkflowOrchestrator::Options options = fastOptions());

// Runs the event loop until `task` finished (at most `timeoutMs`) and gives
// its value; throws when it did not finish in time or failed.
template <class T>
T finish(QCoro::Task<T> task, int timeoutMs = testutil::kRealWorkMs);

// Every report of a progress callback.
struct ProgressLog {
  struct Report {
    int current;
    int total;
    QString stage;
  };
  std::vector<Report> reports;
  PrintProgressCallback callback() {
    return [this](int current, int total, const QString& stage, const std::optional<QString>&) {
      reports.push_back({current, total, stage});
    };
  }
};

bool exists(const QString& path);
QByteArray readAll(const QString& path);

// --- template ----------------------------------------------------------------

namespace detail {
// Shared with the coroutine, so a task that outlives a timed-out wait writes
// into live memory.
template <class T>
struct Outcome {
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  std::exception_ptr failure;
  bool done = false;
};
template <class T>
QCoro::Task<void> collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      out->value = true;
    } else {
      out->value.emplace(co_await task);
    }
  } catch (...) {
    out->failure = std::current_exception();
  }
  out->done = true;
}
}  // namespace detail

template <class T>
T finish(QCoro::Task<T> task, int timeoutMs) {
  auto out = std::make_shared<detail::Outcome<T>>();
  auto running = detail::collect(std::move(task), out);
  if (!testutil::waitUntil([&] { return out->done; }, timeoutMs)) throw std::runtime_error("task did not finish");
  if (out->failure) std::rethrow_exception(out->failure);
  if constexpr (!std::is_void_v<T>) return std::move(*out->value);
}

}  // namespace flowtest
