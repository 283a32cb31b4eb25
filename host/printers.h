// The read-only printer queries of `printing_channel`: the printer list, the
// default printer, one printer's papers and its state.
#pragma once

#include <memory>

#include "engine/channel_value.h"
#include "engine/method_channel.h"
#include "host/host_context.h"
#include "host/platform/print_system.h"

namespace host {

// getPrintersWindows and getAvailablePrinters.
void handleGetPrinters(HostContext& ctx, const engine::Value& args, std::unique_ptr<engine::MethodResult> result);
void handleGetDefaultPrinter(HostContext& ctx, const engine::Value& args,
                             std::unique_ptr<engine::MethodResult> result);
void handleGetPrinterCapabilities(HostContext& ctx, const engine::Value& args,
                                  std::unique_ptr<engine::MethodResult> result);
// getPrinterState: whether the print server answers and the printer
// `printerName` (may be empty) is there and paused, as a map of `found` and
// `paused`; the error PRINT_SERVER_UNREACHABLE when the server does not answer.
void handleGetPrinterState(HostContext& ctx, const engine::Value& args, std::unique_ptr<engine::MethodResult> result);

}  // namespace host
