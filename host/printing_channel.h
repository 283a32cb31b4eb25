// `printing_channel`: routes each call by its exact method name to its handler.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "engine/method_channel.h"
#include "host/host_context.h"

namespace host {

using PrintingHandler = void (*)(HostContext& ctx, const engine::Value& args,
                                 std::unique_ptr<engine::MethodResult> result);

struct PrintingMethod {
  std::string_view name;
  PrintingHandler handler;  // null while the method is not served: not implemented
};

inline constexpr const char* kPrintingChannelName = "printing_channel";

// The nineteen methods in the order they are compared.
std::span<const PrintingMethod> printingMethods();

// Case-sensitive, exact match; the first match wins; no match is not implemented.
void dispatchPrintingMethod(HostContext& ctx, const engine::MethodCall& call,
                            std::unique_ptr<engine::MethodResult> result);

std::unique_ptr<engine::MethodChannel> setupPrintingChannel(engine::BinaryMessenger* messenger, HostContext& ctx);

}  // namespace host
