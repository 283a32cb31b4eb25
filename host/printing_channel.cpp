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

const std::array<PrintingMethod, 19> kMethods{{
    {"printImagesWindows", &handleOpenImages},
    {"getPrintersWindows", &handleGetPrinters},
    {"getDefaultPrinterWindows", &handleGetDefaultPrinter},
    {"printToPrinterWindows", &handlePrintToPrinter},
    {"pickPaperSizeWindows", &handlePickPaperSize},
    {"pickPrinterAndPaperWindows", &handlePickPrinterAndPaper},
    {"getPrinterCapabilitiesWindows", &handleGetPrinterCapabilities},
    {"getAvailablePrinters", &handleGetPrinters},
    {"printImagesToPrinter", &handlePrintImagesToPrinter},
    {"bakeImagesForPrinting", &handleBakeImagesForPrinting},
    {"getColorProfiles", &handleGetColorProfiles},
    {"getSelectedColorProfile", &handleGetSelectedColorProfile},
    {"setSelectedColorProfile", &handleSetSelectedColorProfile},
    {"createGridImages", &handleCreateGridImages},
    {"createGridImagesFast", &handleCreateGridImages},
    {"createGridImagesFastAsync", &handleCreateGridImagesFastAsync},
    {"checkGridJobStatus", &handleCheckGridJobStatus},
    {"printWithLayoutWindows", &handlePrintWithLayout},
    {"setDefaultPrinterAndPaper", &handleSetDefaultPrinterAndPaper},
}};

}  // namespace

std::span<const PrintingMethod> printingMethods() { return kMethods; }

void dispatchPrintingMethod(HostContext& ctx, const engine::MethodCall& call,
                            std::unique_ptr<engine::MethodResult> result) {
  for (const auto& method : kMethods) {
    if (method.name != call.method) continue;
    if (!method.handler) break;
    method.handler(ctx, call.arguments, std::move(result));
    return;
  }
  result->notImplemented();
}

std::unique_ptr<engine::MethodChannel> setupPrintingChannel(engine::BinaryMessenger* messenger, HostContext& ctx) {
  std::cerr << "DEBUG: SetupPrintingChannel called" << std::endl;
  auto channel = std::make_unique<engine::MethodChannel>(messenger, kPrintingChannelName);
  channel->setMethodCallHandler([&ctx](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
    dispatchPrintingMethod(ctx, call, std::move(result));
  });
  return channel;
}

}  // namespace host
