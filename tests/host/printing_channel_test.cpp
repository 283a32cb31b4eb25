/*
 * Tests the printing channel from the caller's side: its table of method names, exact name
 * matching, a method that ignores its argument, and answers that come from workers. The last test
 * builds a second channel with its own workers and settings, holds those workers back, and
 * compares each late answer with the one the fixture gives for the same call.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <future>
#include <set>

#include "host/host_workers.h"

#include "tests/host/channel_fixture.h"

using engine::MethodResponse;
using engine::Value;

TEST(PrintingChannel, ServesExactlyTheTwentyTwoMethodsInOrder) {
  const std::vector<std::string> expected = {
      "printImagesWindows", "getPrintersWindows", "getDefaultPrinterWindows", "printToPrinterWindows",
      "pickPaperSizeWindows", "pickPrinterAndPaperWindows", "getPrinterCapabilitiesWindows",
      "getAvailablePrinters", "printImagesToPrinter", "bakeImagesForPrinting", "getColorProfiles",
      "getSelectedColorProfile", "setSelectedColorProfile", "createGridImages", "createGridImagesFast",
      "createGridImagesFastAsync", "checkGridJobStatus", "cancelGridJob", "printWithLayoutWindows", "setDefaultPrinterAndPaper",
      "getPrinterState", "findPrintJob", "cancelEmptyPrintJob"};
  // The comparison covers order as well as content, so adding, renaming or moving a table entry
  // fails here until the list above follows.
  std::vector<std::string> names;
  for (const auto& m : host::printingMethods()) names.emplace_back(m.name);
  EXPECT_EQ(names, expected);
}

TEST(PrintingChannel, NamesMatchExactlyOrAreNotImplemented) {
  PrintingChannelFixture f;
  // A correctly spelled call succeeds first, so the refusals below come from the names and not
  // from a channel that serves nothing.
  ASSERT_TRUE(f.call("getSelectedColorProfile").isSuccess());
  for (const char* name : {"GetSelectedColorProfile", "getSelectedColorProfile ", "getSelectedcolorProfile",
                           "getSelectedColorProfil", "", "noSuchMethod"}) {
    EXPECT_EQ(f.call(name).kind, MethodResponse::Kind::NotImplemented) << '"' << name << '"';
  }
}

TEST(PrintingChannel, MethodsWithoutArgumentIgnoreWhateverIsSent) {
  PrintingChannelFixture f;
  const auto reference = f.call("getColorProfiles");
  ASSERT_TRUE(reference.isSuccess());
  for (const Value& arg : {Value(), Value(engine::ValueMap{{"x", Value(1)}}), Value(42), Value("text")}) {
    auto r = f.call("getColorProfiles", arg);
    EXPECT_TRUE(r.isSuccess());
    // Success alone would not show that the argument was ignored; the result must also equal that
    // of the call made without one.
    EXPECT_EQ(r.result, reference.result);
  }
}

// Calls that wait run on the host's workers: a call whose worker is held back
// is not answered meanwhile, and one answered while the UI thread is busy
// arrives once that thread is free, on that thread, exactly as before.
TEST(PrintingChannel, WorkerMethodsAnswerOnTheUiThreadOnceItIsFree) {
  struct Case {
    const char* method;
    Value args;
  };
  // The profile is set before it is read, so the second case compares both channels after the same
  // change.
  const Case cases[] = {
      {"setSelectedColorProfile", Value(engine::ValueMap{{"profileId", Value("adobe_rgb")}})},
      {"getSelectedColorProfile", Value()},
      {"setDefaultPrinterAndPaper", Value(42)},
      {"getPrinterCapabilitiesWindows", Value(engine::ValueMap{})},
      {"bakeImagesForPrinting", Value(engine::ValueMap{{"requests", Value(engine::ValueList{Value(1)})}})},
      {"createGridImages", Value(engine::ValueMap{{"rows", Value(1)}})},
      {"printImagesWindows", Value(engine::ValueList{})},
      {"printToPrinterWindows", Value(engine::ValueMap{})},
      {"printImagesToPrinter", Value(engine::ValueMap{{"imagePaths", Value(engine::ValueList{})}})},
  };
  PrintingChannelFixture reference;
  QTemporaryDir dir;
  host::platform::UserSettings settings{dir.filePath("user_settings.json").toStdString()};
  host::HostWorkers workers(1);
  // The context holds plain pointers: settings and workers are declared before the channel so that
  // they outlive it.
  host::HostContext ctx;
  ctx.settings = &settings;
  ctx.workers = &workers;
  engine::BinaryMessenger messenger;
  auto hostSide = host::setupPrintingChannel(&messenger, ctx);
  engine::MethodChannel appSide{&messenger, "printing_channel"};

  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const MethodResponse expected = reference.call(c.method, c.args);
    ASSERT_NE(expected.kind, MethodResponse::Kind::NotImplemented);

    // Both lanes held until the gate opens.
    std::promise<void> gate;
    // Two held tasks wait on one gate, so the future is shared and each task keeps its own copy.
    std::shared_future<void> open = gate.get_future().share();
    for (auto lane : {host::HostWorkers::Lane::Parallel, host::HostWorkers::Lane::Ordered})
      workers.run(lane, [open] { open.wait(); });

    std::optional<MethodResponse> got;
    QThread* answeredOn = nullptr;
    appSide.invokeMethod(c.method, c.args, [&](const MethodResponse& r) {
      got = r;
      answeredOn = QThread::currentThread();
    });
    // An answer within these 100 ms would mean the method ran on the calling thread instead of
    // waiting for a worker.
    EXPECT_FALSE(testutil::waitUntil([&] { return got.has_value(); }, 100));

    // The UI thread is busy while the worker answers.
    gate.set_value();
    // Blocks this thread until the work is done, without delivering the answer; only the wait
    // below lets it arrive.
    workers.waitForDone();
    EXPECT_FALSE(got.has_value());

    ASSERT_TRUE(testutil::waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_EQ(got->kind, expected.kind);
    EXPECT_EQ(got->code, expected.code);
    EXPECT_EQ(got->message, expected.message);
    EXPECT_EQ(got->result, expected.result);
  }
}
