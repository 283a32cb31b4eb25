// The printer dialogs of `printing_channel`: choose a printer
// (pickPrinterAndPaperWindows) and change one printer's settings (pickPaperSizeWindows).
#pragma once

#include <memory>

#include "engine/channel_value.h"
#include "engine/method_channel.h"
#include "host/host_context.h"

namespace host {

void handlePickPrinterAndPaper(HostContext& ctx, const engine::Value& args,
                               std::unique_ptr<engine::MethodResult> result);
void handlePickPaperSize(HostContext& ctx, const engine::Value& args, std::unique_ptr<engine::MethodResult> result);

}  // namespace host
