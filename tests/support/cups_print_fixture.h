// The application's services on one host context that serves both the
// page-grid jobs and printing, over the private CUPS server: for the suites
// that print end to end through tilepress to a printer's PDF.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/image_item.h"
#include "app/features/printing/models/background_print_settings.h"
#include "app/features/printing/models/paper_size_model.h"
#include "tests/core/core_test_util.h"
#include "tests/host_grid/grid_fixture.h"
#include "tests/support/test_util.h"
#include "tests/host_printing/printing_test_support.h"

class QWidget;

// Each test starts with the printer "Magnets" as the server's only printer and
// default, A4 as its last paper used, the services registered afresh and a
// private working folder and cache. Skipped when tilepress is not built.
class CupsPrintTest : public ::testing::Test {
 public:
  static constexpr const char* kPrinter = "Magnets";

  // The server started with kPrinter as its only printer and default; before
  // the services are registered.
  static void readyPrinter();
  // A4 as the last paper used on kPrinter; once the services are registered.
  static void lastPaperA4();
  // Ends the background preparation still running or waiting; before the
  // services go.
  static void endPreparation();

 protected:

  void SetUp() override;
  // Ends the background preparation still running or waiting, before the
  // services and the host go with the test.
  void TearDown() override;

  // A4 by the server's name for it.
  static PaperSizeModel a4();
  // The print panel's grid for the default magnet size: A4 in 4 × 2 cells, at `dpi`.
  static BackgroundPrintSettings a4Grid(int dpi);

  // Prepares `photos` with the print workflow on A4 in 4 × 2 cells (the print
  // panel's grid for the default magnet size), prints every page over the
  // shown `context` with a preview that keeps them all, and gives page 1 as
  // the printer received it, at 100 dpi; a null picture (and a failure) when
  // a step failed.
  QImage printWithWorkflow(const QList<ImageItem>& photos, QWidget* context);

  // The task's value once it finished within `timeoutMs`, else none.
  template <class T>
  static std::optional<T> finish(QCoro::Task<T> task, int timeoutMs = testutil::kRealWorkMs) {
    // Shared with the coroutine, so a task that outlives the wait writes into live memory.
    auto out = std::make_shared<std::optional<T>>();
    auto runner = [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> o) -> QCoro::Task<void> {
      o->emplace(co_await std::move(t));
    }(std::move(task), out);
    testutil::waitUntil([&] { return out->has_value(); }, timeoutMs);
    return *out;
  }

  PrivateCups& cups = PrivateCups::instance();
  coretest::CleanState clean;
  QTemporaryDir dir;
  testutil::ScopedEnv work{"STICKORA_WORK_DIR", dir.filePath("work").toStdString()};
  testutil::ScopedEnv cache{"XDG_CACHE_HOME", dir.filePath("cache").toStdString()};
  gridtest::GridChannel host;
};
