#include "tests/support/cups_print_fixture.h"

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "app/core/services/service_locator.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/printing/services/print_preview.h"
#include "app/features/printing/services/printing_workflow_orchestrator.h"
#include "app/startup/service_registration.h"

namespace {

// The operator prints every page the preview shows.
struct EveryPage : PrintPreview {
  QCoro::Task<std::optional<QStringList>> show(PrintPreviewRequest request) override {
    co_return std::optional<QStringList>(request.pagePaths);
  }
};

}  // namespace

void CupsPrintTest::readyPrinter() {
  PrivateCups& cups = PrivateCups::instance();
  ASSERT_TRUE(cups.start()) << cups.why();
  ASSERT_TRUE(cups.removeAllPrinters());
  cups.resetUserDefaults();
  ASSERT_TRUE(cups.addPrinter(kPrinter));
  ASSERT_TRUE(cups.setServerDefault(kPrinter));
}

void CupsPrintTest::lastPaperA4() {
  // The host lists papers in CUPS's order without a default: A4 is the last paper used.
  ASSERT_TRUE(PrintPreferencesService::saveLastPaperAndPrinter(QString::fromLatin1(kPrinter), "iso_a4_210x297mm",
                                                               "A4", 210, 297)
                  .isSuccess());
}

void CupsPrintTest::endPreparation() {
  // The print panel prepares in the background (when it loads, after a
  // print), and a preparation may still be following its page-grid job:
  // left running, it would resume into the services that go with the test
  // and ask the next test's host for a job that host never had.
  auto* preparer = ServiceLocator::tryGet<BackgroundPrintPreparer>();
  if (!preparer) return;
  preparer->cancel();
  EXPECT_TRUE(testutil::waitUntil([&] { return !preparer->isPreparing(); }, testutil::kRealWorkMs))
      << "the background preparation did not end";
}

void CupsPrintTest::SetUp() {
  if (!std::filesystem::exists(gridtest::realTilepress())) GTEST_SKIP() << "tilepress is not built";
  readyPrinter();
  if (HasFatalFailure()) return;
  coretest::await(registerServices({dir.filePath("preferences.json"), &host.messenger}));
  lastPaperA4();
}

void CupsPrintTest::TearDown() { endPreparation(); }

PaperSizeModel CupsPrintTest::a4() {
  PaperSizeModel paper;
  paper.id = QStringLiteral("iso_a4_210x297mm");
  paper.name = QStringLiteral("A4");
  return paper;
}

BackgroundPrintSettings CupsPrintTest::a4Grid(int dpi) {
  BackgroundPrintSettings settings;
  settings.rows = 4;
  settings.cols = 2;
  settings.dpi = dpi;
  settings.paper = a4();
  return settings;
}

QImage CupsPrintTest::printWithWorkflow(const QList<ImageItem>& photos, QWidget* context) {
  PrintingWorkflowOrchestrator::Dependencies deps;
  deps.preview = std::make_shared<EveryPage>();
  PrintingWorkflowOrchestrator flow(std::move(deps));
  const BackgroundPrintSettings settings = a4Grid(300);

  const auto prepared = finish(flow.prepareForPrint(photos, {}, settings), testutil::kRealWorkMs);
  if (!prepared || prepared->isFailure()) {
    ADD_FAILURE() << "preparation: " << (prepared ? prepared->error()->message.toStdString() : "did not finish");
    return {};
  }
  const int jobsBefore = cups.lastJobId();
  const auto sent = finish(flow.executePrint(QPointer<QWidget>(context), prepared->value(), a4(),
                                             QString::fromLatin1(kPrinter), settings),
                           testutil::kRealWorkMs);
  if (!sent || sent->isFailure()) {
    ADD_FAILURE() << "print: " << (sent ? sent->error()->message.toStdString() : "did not finish");
    return {};
  }
  EXPECT_EQ(sent->value(), prepared->value().pagePaths.size());
  if (!testutil::waitUntil([&] { return cups.lastJobId() > jobsBefore; }, testutil::kRealWorkMs) ||
      !cups.waitForJob(cups.lastJobId())) {
    ADD_FAILURE() << "the printer received no finished job";
    return {};
  }
  return renderPdfPage(cups.outputFile(kPrinter).string(), 1, 100);
}
