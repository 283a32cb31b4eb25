// The simple printing methods of `printing_channel`: open pictures with the
// desktop's default application (xdg-open) or hand files to `lp`.
#pragma once

#include <memory>
#include <string>

#include "engine/channel_value.h"
#include "engine/method_channel.h"
#include "host/host_context.h"

namespace host {

// printImagesWindows
void handleOpenImages(HostContext& ctx, const engine::Value& args, std::unique_ptr<engine::MethodResult> result);
// printToPrinterWindows
void handlePrintToPrinter(HostContext& ctx, const engine::Value& args, std::unique_ptr<engine::MethodResult> result);
// printImagesToPrinter
void handlePrintImagesToPrinter(HostContext& ctx, const engine::Value& args,
                                std::unique_ptr<engine::MethodResult> result);

}  // namespace host
