#include <gtest/gtest.h>

#include <set>

#include "tests/host/channel_fixture.h"

using engine::MethodResponse;
using engine::Value;

TEST(PrintingChannel, ServesExactlyTheNineteenMethodsInOrder) {
  const std::vector<std::string> expected = {
      "printImagesWindows", "getPrintersWindows", "getDefaultPrinterWindows", "printToPrinterWindows",
      "pickPaperSizeWindows", "pickPrinterAndPaperWindows", "getPrinterCapabilitiesWindows",
      "getAvailablePrinters", "printImagesToPrinter", "bakeImagesForPrinting", "getColorProfiles",
      "getSelectedColorProfile", "setSelectedColorProfile", "createGridImages", "createGridImagesFast",
      "createGridImagesFastAsync", "checkGridJobStatus", "printWithLayoutWindows", "setDefaultPrinterAndPaper"};
  std::vector<std::string> names;
  for (const auto& m : host::printingMethods()) names.emplace_back(m.name);
  EXPECT_EQ(names, expected);
}

TEST(PrintingChannel, NamesMatchExactlyOrAreNotImplemented) {
  PrintingChannelFixture f;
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
    EXPECT_EQ(r.result, reference.result);
  }
}
