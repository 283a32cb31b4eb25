// What the benchmarks that run the whole application share: the host's side
// as its window sets it up, the application's start-up into its view, and
// the event loop run until something holds.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/startup/app_startup.h"
#include "engine/engine_view.h"
#include "engine/method_channel.h"
#include "host/grid_job_table.h"
#include "host/host_context.h"
#include "host/platform/user_settings.h"
#include "host/printing_channel.h"

namespace benchsupport {

// Runs the event loop until `done` holds (or the limit passed); false when it did not.
inline bool runUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::minutes(10)) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // As a running event loop does on every turn: objects released with deleteLater go now,
    // not in the first nested loop (a dialog's) that would otherwise pay for them all.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// The host's side on `messenger`: its settings file, page-grid jobs through
// `tilepress`, and the printing channel.
struct BenchHost {
  BenchHost(engine::BinaryMessenger& messenger, const QString& settingsPath, const char* tilepress)
      : settings(settingsPath.toStdString()), gridJobs([tilepress] {
          host::GridJobTable::Options jobs;
          jobs.runner.compositor = tilepress;
          return jobs;
        }()) {
    ctx.settings = &settings;
    ctx.gridJobs = &gridJobs;
    printing = host::setupPrintingChannel(&messenger, ctx);
  }

  host::platform::UserSettings settings;
  host::GridJobTable gridJobs;
  host::HostContext ctx;
  std::unique_ptr<engine::MethodChannel> printing;
};

// Starts the application into `view`, its host on `messenger`; false, with
// why on the error output, when it did not start.
inline bool startInView(engine::EngineView& view, engine::BinaryMessenger& messenger,
                        const QString& preferencesPath) {
  StartupOptions options;
  options.services.messenger = &messenger;
  options.services.preferencesPath = preferencesPath;
  std::optional<bool> started;
  auto start = [&]() -> QCoro::Task<void> {
    try {
      co_await startApplication(&view, options);
      started = true;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "the application did not start: %s\n", e.what());
      started = false;
    }
  };
  auto starting = start();
  return runUntil([&] { return started.has_value(); }) && *started;
}

}  // namespace benchsupport
