/*
 * Maps method names to handlers in a constant table and attaches that table to a message channel.
 * A call passes from the channel's handler to the dispatcher, which finds its row and either runs
 * the handler in place or queues it with a copy of the arguments and the reply. The workers are
 * reached through the context; when it has none, the channel creates its own and puts them there
 * until it ends. Queued tasks refer to the context, so it must outlive them.
 */
#include "host/printing_channel.h"

#include <array>
#include <iostream>

#include "host/color_profiles.h"
#include "host/default_printer.h"
#include "host/grid_jobs.h"
#include "host/page_printing.h"
#include "host/photo_baking.h"
#include "host/printer_dialogs.h"
#include "host/printers.h"
#include "host/shell_printing.h"

namespace host {
namespace {

// A row without a third value runs on the UI thread, the default in PrintingMethod. Two names may
// share a handler, which then cannot tell them apart, since it receives only the arguments.
const std::array<PrintingMethod, 23> kMethods{{
    {"printImagesWindows", &handleOpenImages, Runs::OnWorker},
    {"getPrintersWindows", &handleGetPrinters, Runs::OnWorker},
    {"getDefaultPrinterWindows", &handleGetDefaultPrinter, Runs::OnWorker},
    {"printToPrinterWindows", &handlePrintToPrinter, Runs::OnWorker},
    {"pickPaperSizeWindows", &handlePickPaperSize},
    {"pickPrinterAndPaperWindows", &handlePickPrinterAndPaper},
    {"getPrinterCapabilitiesWindows", &handleGetPrinterCapabilities, Runs::OnWorker},
    {"getAvailablePrinters", &handleGetPrinters, Runs::OnWorker},
    {"printImagesToPrinter", &handlePrintImagesToPrinter, Runs::OnWorker},
    {"bakeImagesForPrinting", &handleBakeImagesForPrinting, Runs::OnWorker},
    {"getColorProfiles", &handleGetColorProfiles},
    {"getSelectedColorProfile", &handleGetSelectedColorProfile, Runs::InOrderOnWorker},
    {"setSelectedColorProfile", &handleSetSelectedColorProfile, Runs::InOrderOnWorker},
    {"createGridImages", &handleCreateGridImages, Runs::OnWorker},
    {"createGridImagesFast", &handleCreateGridImages, Runs::OnWorker},
    {"createGridImagesFastAsync", &handleCreateGridImagesFastAsync},
    {"checkGridJobStatus", &handleCheckGridJobStatus},
    {"cancelGridJob", &handleCancelGridJob},
    {"printWithLayoutWindows", &handlePrintWithLayout},
    {"setDefaultPrinterAndPaper", &handleSetDefaultPrinterAndPaper, Runs::InOrderOnWorker},
    {"getPrinterState", &handleGetPrinterState, Runs::OnWorker},
    {"findPrintJob", &handleFindPrintJob, Runs::OnWorker},
    {"cancelEmptyPrintJob", &handleCancelEmptyPrintJob, Runs::OnWorker},
}};

// Workers of the channel's own, for a context that brings none.
class OwnWorkers {
 public:
  // The context gets the address of a member, so this object must stay where it was built.
  explicit OwnWorkers(HostContext& ctx) : ctx_(ctx) { ctx_.workers = &workers_; }
  ~OwnWorkers() {
    // Queued handlers still use the context, so they finish before its pointer is cleared and the
    // workers are destroyed.
    workers_.waitForDone();
    ctx_.workers = nullptr;
  }

 private:
  HostContext& ctx_;
  HostWorkers workers_;
};

}  // namespace

std::span<const PrintingMethod> printingMethods() { return kMethods; }

void dispatchPrintingMethod(HostContext& ctx, HostWorkers& workers, const engine::MethodCall& call,
                            std::unique_ptr<engine::MethodResult> result) {
  for (const auto& method : kMethods) {
    if (method.name != call.method) continue;
    // A row with a null handler ends the search; the reply has not been moved yet and is answered
    // below.
    if (!method.handler) break;
    if (method.runs == Runs::OnUiThread) {
      method.handler(ctx, call.arguments, std::move(result));
      return;
    }
    // Setting a colour profile and then reading it both use the ordered lane, so the read sees the
    // new value; a printer query goes to the parallel lane.
    const auto lane = method.runs == Runs::InOrderOnWorker ? HostWorkers::Lane::Ordered : HostWorkers::Lane::Parallel;
    // A task must be copyable: the reply travels in a shared holder. A reply a
    // handler drops unanswered (it threw) answers as not implemented.
    auto pending = std::make_shared<std::unique_ptr<engine::MethodResult>>(std::move(result));
    // The arguments are copied because `call` is only borrowed and may be gone when the task runs.
    workers.run(lane, [&ctx, handler = method.handler, arguments = call.arguments, pending] {
      try {
        // This empties the shared holder, so a task can run its handler only once.
        handler(ctx, arguments, std::move(*pending));
      } catch (const std::exception& e) {
        std::cerr << "ERROR: printing_channel handler threw: " << e.what() << std::endl;
      }
    });
    return;
  }
  result->notImplemented();
}

std::unique_ptr<engine::MethodChannel> setupPrintingChannel(engine::BinaryMessenger* messenger, HostContext& ctx) {
  std::cerr << "DEBUG: SetupPrintingChannel called" << std::endl;
  auto channel = std::make_unique<engine::MethodChannel>(messenger, kPrintingChannelName);
  // Owned by the handler, so the channel's end (which drops the handler) waits for its calls.
  std::shared_ptr<OwnWorkers> own;
  if (!ctx.workers) own = std::make_shared<OwnWorkers>(ctx);
  channel->setMethodCallHandler(
      [&ctx, own](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        // The pointer is read on each call, so it must stay set while the channel takes calls.
        dispatchPrintingMethod(ctx, *ctx.workers, call, std::move(result));
      });
  return channel;
}

}  // namespace host
