// Drives the host's printing channel through the real codec, as the app does.
#pragma once

#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "engine/method_channel.h"
#include "host/host_context.h"
#include "host/platform/user_settings.h"
#include "host/printing_channel.h"
#include "tests/support/test_util.h"

struct PrintingChannelFixture {
  QTemporaryDir dir;
  host::platform::UserSettings settings{dir.filePath("user_settings.json").toStdString()};
  // Filled field by field, so fields added to the context need no change here.
  host::HostContext ctx = [this] {
    host::HostContext c;
    c.settings = &settings;
    return c;
  }();
  engine::BinaryMessenger messenger;
  std::unique_ptr<engine::MethodChannel> hostSide = host::setupPrintingChannel(&messenger, ctx);
  engine::MethodChannel appSide{&messenger, "printing_channel"};

  engine::MethodResponse call(const std::string& method, const engine::Value& args = {}) {
    std::optional<engine::MethodResponse> got;
    appSide.invokeMethod(method, args, [&](const engine::MethodResponse& r) { got = r; });
    testutil::waitUntil([&] { return got.has_value(); });
    return got.value_or(engine::MethodResponse::error("TIMEOUT", std::string("no reply")));
  }
};
