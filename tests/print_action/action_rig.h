// A loaded print panel (printer "Office", A4) with stand-in print services
// whose answers the test sets or holds, and the messages the panel shows.
#pragma once

#include <QPushButton>
#include <functional>
#include <memory>
#include <qcoro/qcorotimer.h>
#include <vector>

#include "app/core/localization/tr.h"
#include "app/core/services/print_source_provider.h"
#include "app/features/printing/presentation/print_action.h"
#include "app/features/printing/presentation/print_action_services.h"
#include "app/features/printing/presentation/print_progress_dialog.h"
#include "app/shared/message_bar.h"
#include "tests/print_panel/panel_rig.h"

namespace actiontest {

// Waits while `held` is set.
inline QCoro::Task<void> waitWhile(const bool& held) {
  while (held) {
    auto pausing = QCoro::sleepFor(std::chrono::milliseconds(5));
    co_await pausing;
  }
}

struct FakeServices : PrintActionServices {
  std::optional<PrinterModel> defaultAnswer;
  std::optional<PreparedPrintJob> ready;     // getJob
  std::optional<PreparedPrintJob> prepared;  // prepareNowAndGet
  bool holdPreparation = false;
  Result<int> fastAnswer = Success{1};
  Result<int> directAnswer = Success{1};
  bool holdDirect = false;
  std::optional<double> gammaAnswer;
  double price = 0;
  QString currencyText = QStringLiteral("₪");
  PrintQueueState queue = PrintQueueState::Ready;  // printerState, for every name
  bool holdState = false;
  std::vector<QString> stateAsked;

  int prepareCalls = 0;
  int gammaAsked = 0;
  std::vector<BackgroundPrintSettings> fastCalls;
  // What each preview would tell of what the print leaves out.
  std::vector<QString> previewLeftOut;
  std::vector<DirectPrintRequest> directCalls;
  struct Recorded {
    PrintJobMeta meta;
    int pages;
    double cost;
    QString tag;
  };
  std::vector<Recorded> recorded;

  QCoro::Task<std::optional<PrinterModel>> defaultPrinter() override { co_return defaultAnswer; }
  QCoro::Task<void> setDefaultPrinterAndPaper(QString, QString) override { co_return; }
  QCoro::Task<std::optional<double>> promptGamma(QPointer<QWidget>, double) override {
    ++gammaAsked;
    co_return gammaAnswer;
  }
  // The files `undrawable` names: none, or with `decodeForReal` those the print decode refuses.
  bool decodeForReal = false;
  QCoro::Task<QStringList> undrawable(QStringList paths, BackgroundPrintSettings, std::function<void(int, int)>,
                                      std::function<bool()>) override {
    QStringList failed;
    if (decodeForReal)
      for (const QString& path : paths)
        if (!PrintSourceProvider::decodesForPrint(path, 600)) failed << path;
    co_return failed;
  }
  QCoro::Task<QStringList> unreadableFrames(QList<ImageItem>) override { co_return QStringList(); }
  QStringList tooLargeFrames(const QStringList&) override { return {}; }
  QCoro::Task<QString> buildCacheKey(QList<ImageItem>, BackgroundPrintSettings) override { co_return "key"; }
  std::optional<PreparedPrintJob> getJob(const QString&) override { return ready; }
  bool isPreparing() override { return false; }
  QCoro::Task<std::optional<PreparedPrintJob>> prepareNowAndGet(QList<ImageItem>, PrintProgressCallback onProgress,
                                                                BackgroundPrintSettings,
                                                                std::function<bool()>) override {
    ++prepareCalls;
    if (onProgress) onProgress(2, 4, QStringLiteral("Creating print pages..."), std::nullopt);
    auto waiting = waitWhile(holdPreparation);
    co_await waiting;
    // A copy: co_return moves from an lvalue it is given, which would leave
    // the next call a job without pages.
    std::optional<PreparedPrintJob> job = prepared;
    co_return job;
  }
  void cancelPreparation() override {}
  void invalidatePreparation() override {}
  QCoro::Task<Result<int>> executePrint(QPointer<QWidget>, PreparedPrintJob, PaperSizeModel, QString,
                                        BackgroundPrintSettings settings, PrintSendingCallback onSending,
                                        PreviewCompanion companion) override {
    fastCalls.push_back(settings);
    previewLeftOut.push_back(companion.leftOut ? companion.leftOut() : QString());
    if (companion.opened) companion.opened();
    if (onSending) {
      auto announcing =
          onSending(fastAnswer.isSuccess() ? fastAnswer.value() : 1, QStringLiteral("fast-%1").arg(fastCalls.size()));
      co_await announcing;
    }
    co_return fastAnswer;
  }
  QStringList directLeftOut;  // the photos the direct path says it left out
  QCoro::Task<Result<int>> printDirect(DirectPrintRequest request) override {
    directCalls.push_back(request);
    if (!directLeftOut.isEmpty() && request.onLeftOut) request.onLeftOut(directLeftOut);
    auto waiting = waitWhile(holdDirect);
    co_await waiting;
    if (request.onSending) {
      auto announcing = request.onSending(directAnswer.isSuccess() ? directAnswer.value() : 1,
                                          QStringLiteral("direct-%1").arg(directCalls.size()));
      co_await announcing;
    }
    co_return directAnswer;
  }
  QCoro::Task<PrintQueueState> printerState(QString printer) override {
    stateAsked.push_back(printer);
    auto waiting = waitWhile(holdState);
    co_await waiting;
    co_return queue;
  }
  double pricePerPage() override { return price; }
  QString currency() override { return currencyText; }
  // The statistics calls in order: "pending <tag> <pages> <cost>", "drop <tag>", "record <tag>".
  QStringList statsCalls;
  QCoro::Task<Result<void>> recordPending(QString tag, PrintJobMeta, int pages, double cost) override {
    statsCalls.append(QStringLiteral("pending %1 %2 %3").arg(tag).arg(pages).arg(cost));
    co_return Result<void>::success();
  }
  void dropPending(const QString& tag) override { statsCalls.append(QStringLiteral("drop ") + tag); }
  Result<void> recordPrint(const PrintJobMeta& meta, int pages, double cost, const QString& tag) override {
    recorded.push_back({meta, pages, cost, tag});
    statsCalls.append(QStringLiteral("record ") + tag);
    return Result<void>::success();
  }
};

inline PaperSizeModel a4() {
  PaperSizeModel paper;
  paper.id = paper.name = QStringLiteral("A4");
  return paper;
}

inline PrinterModel printerNamed(const QString& name) {
  PrinterModel printer;
  printer.name = printer.displayName = name;
  return printer;
}

inline PreparedPrintJob jobOf(int pages) {
  PreparedPrintJob job;
  for (int i = 0; i < pages; ++i) job.pagePaths.append(QStringLiteral("/work/page_%1.jpg").arg(i));
  return job;
}

struct Message {
  PrintSidebarState::MessageKind kind;
  QString text;
};

// The panel of PanelRig with its own action over FakeServices.
struct ActionRig {
  paneltest::PanelRig rig;
  std::shared_ptr<FakeServices> services = std::make_shared<FakeServices>();
  std::unique_ptr<PrintAction> action;
  std::vector<Message> messages;

  explicit ActionRig(QList<ImageItem> images, bool withPrinter = true,
                     std::chrono::milliseconds sourcesDecodeLimit = std::chrono::minutes(1))
      : rig(sourcesDecodeLimit) {
    if (withPrinter) {
      rig.env.host.printers = {paneltest::printerMap("Office", true)};
      rig.env.host.papers["Office"] = paneltest::pwgPapers();
    }
    PrintSidebar& panel = rig.make(std::move(images));
    action = std::make_unique<PrintAction>(panel.state(), &panel, panel.progressDialog(), services);
    QObject::connect(&panel.state(), &PrintSidebarState::messageRequested,
                     [this](PrintSidebarState::MessageKind kind, const QString& text) { messages.push_back({kind, text}); });
  }
  PrintSidebarState& state() { return rig.state(); }
  PrintProgressDialog& progress() { return rig.panel->progressDialog(); }
  // Starts a print and lets it run until it waits for something held or ends.
  // Starts a print and runs the event loop until `reached` holds (a held call
  // began, a message came), or for a short while when no point is named. A
  // fixed pause alone is not enough on a busy machine.
  void print(const std::function<bool()>& reached = {}) {
    action->start();
    if (reached) {
      EXPECT_TRUE(testutil::waitUntil(reached)) << "the print did not get that far";
    } else {
      testutil::pump(30);
    }
  }
  bool settled() { return !state().isPrinting() && !progress().isOpen(); }
  QString progressMessage() { return progress().content() ? progress().content()->message() : QString(); }
  void pressCancel() { progress().content()->cancelButton()->click(); }
};

}  // namespace actiontest
