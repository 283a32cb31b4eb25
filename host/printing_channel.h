// `printing_channel`: routes each call by its exact method name to its handler.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "engine/method_channel.h"
#include "host/host_context.h"
#include "host/host_workers.h"

namespace host {

using PrintingHandler = void (*)(HostContext& ctx, const engine::Value& args,
                                 std::unique_ptr<engine::MethodResult> result);

// Where a method's handler runs. A handler that may wait (on CUPS, files,
// child processes or other threads) runs on a worker and answers from there;
// the messenger brings the answer to the UI thread.
enum class Runs {
  OnUiThread,       // answers at once, or shows a dialog that waits in its own loop
  OnWorker,         // independent work
  InOrderOnWorker,  // changes or reads stored settings: one at a time, in call order
};

struct PrintingMethod {
  std::string_view name;
  PrintingHandler handler;  // null while the method is not served: not implemented
  Runs runs = Runs::OnUiThread;
};

inline constexpr const char* kPrintingChannelName = "printing_channel";

// The twenty-two methods in the order they are compared.
std::span<const PrintingMethod> printingMethods();

// Case-sensitive, exact match; the first match wins; no match is not implemented.
// Worker methods run on `workers`.
void dispatchPrintingMethod(HostContext& ctx, HostWorkers& workers, const engine::MethodCall& call,
                            std::unique_ptr<engine::MethodResult> result);

// Worker methods run on ctx.workers; when that is null, on workers of the
// channel's own, which it sets into ctx.workers for its lifetime.
std::unique_ptr<engine::MethodChannel> setupPrintingChannel(engine::BinaryMessenger* messenger, HostContext& ctx);

}  // namespace host
