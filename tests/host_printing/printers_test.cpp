#include <QTemporaryDir>

#include <set>
#include <tuple>
#include <vector>

#include "host/platform/print_system.h"
#include "tests/host_printing/printing_test_support.h"

using engine::Value;
using engine::ValueList;
using engine::ValueMap;

namespace {

const Value kFixedPapers = ValueList{"A4", "Letter", "4x6"};

Value printer(const std::string& name, bool isDefault, bool isOnline, const std::string& description) {
  return ValueMap{{"name", name},           {"displayName", name},        {"isDefault", isDefault},
                  {"isOnline", isOnline},   {"description", description}, {"supportedPaperSizes", kFixedPapers}};
}

}  // namespace

class PrintersTest : public CupsTest {};

TEST_F(PrintersTest, NoPrinterMeansAnEmptyListAndNoDefault) {
  for (const char* method : {"getPrintersWindows", "getAvailablePrinters"}) {
    const auto r = call(method);
    ASSERT_TRUE(r.isSuccess()) << method;
    EXPECT_EQ(r.result, Value(ValueList{})) << method;
  }
  const auto d = call("getDefaultPrinterWindows", ValueMap{{"ignored", 1}});
  ASSERT_TRUE(d.isSuccess());
  EXPECT_TRUE(d.result.isNull());
}

TEST_F(PrintersTest, OnePrinterThatIsTheDefault) {
  ASSERT_TRUE(cups.addPrinter("Photo", "Photo printer in the shop"));
  ASSERT_TRUE(cups.setServerDefault("Photo"));
  const auto list = call("getPrintersWindows");
  ASSERT_TRUE(list.isSuccess());
  EXPECT_EQ(list.result, Value(ValueList{printer("Photo", true, true, "Photo printer in the shop")}));
  EXPECT_EQ(call("getAvailablePrinters", 42).result, list.result);
  EXPECT_EQ(call("getDefaultPrinterWindows").result, printer("Photo", true, true, "Default system printer"));
}

TEST_F(PrintersTest, TwoPrintersOneOfThemOffline) {
  ASSERT_TRUE(cups.addPrinter("Office"));
  ASSERT_TRUE(cups.addPrinter("Photo", "Photo printer"));
  ASSERT_TRUE(cups.setServerDefault("Office"));
  ASSERT_TRUE(cups.setOffline("Photo"));
  const auto list = call("getPrintersWindows");
  ASSERT_TRUE(list.isSuccess());
  // CUPS sets the queue name as the description when none is given.
  EXPECT_EQ(list.result, Value(ValueList{printer("Office", true, true, "Office"),
                                         printer("Photo", false, false, "Photo printer")}));
  EXPECT_EQ(mapOf(call("getDefaultPrinterWindows")).at("name"), Value("Office"));
}

TEST_F(PrintersTest, APausedPrinterIsStillOnline) {
  ASSERT_TRUE(cups.addPrinter("Photo"));
  ASSERT_TRUE(cups.pause("Photo"));
  const auto list = call("getPrintersWindows");
  ASSERT_EQ(list.result.getIf<ValueList>()->size(), 1u);
  EXPECT_EQ(list.result.getIf<ValueList>()->front().find("isOnline")->asBool(), true);
  // No default at all: neither the server nor the user named one.
  EXPECT_EQ(list.result.getIf<ValueList>()->front().find("isDefault")->asBool(), false);
  EXPECT_TRUE(call("getDefaultPrinterWindows").result.isNull());
}

// The state a print is told against: a stopped queue still takes jobs and
// holds them, so it is found and paused.
TEST_F(PrintersTest, PrinterStateTellsAPausedQueue) {
  ASSERT_TRUE(cups.addPrinter("Office"));
  ASSERT_TRUE(cups.addPrinter("Photo"));
  ASSERT_TRUE(cups.pause("Photo"));
  struct Case {
    Value args;
    bool found;
    bool paused;
  };
  for (const Case& c : {Case{ValueMap{{"printerName", "Photo"}}, true, true},
                        Case{ValueMap{{"printerName", "Office"}}, true, false},
                        Case{ValueMap{{"printerName", "Gone"}}, false, false}, Case{Value(), false, false}}) {
    const auto r = call("getPrinterState", c.args);
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(r.result, Value(ValueMap{{"found", c.found}, {"paused", c.paused}}));
  }
}

TEST_F(PrintersTest, CapabilitiesListThePapersInMillimetres) {
  ASSERT_TRUE(cups.addPrinter("Photo"));
  const auto r = call("getPrinterCapabilitiesWindows", ValueMap{{"printerName", "Photo"}});
  ASSERT_TRUE(r.isSuccess()) << r.code << " " << r.message.value_or("");
  ASSERT_EQ(mapOf(r).size(), 1u);
  std::set<std::tuple<std::string, std::string, int, int, bool>> papers;
  for (const auto& p : *mapOf(r).at("supportedPaperSizes").getIf<ValueList>()) {
    ASSERT_TRUE(p.find("width")->is<int32_t>());
    papers.emplace(*p.find("id")->asString(), *p.find("name")->asString(), *p.find("width")->asInt32(),
                   *p.find("height")->asInt32(), *p.find("isDefault")->asBool());
  }
  // A4 comes from the PPD as 595 x 842 points (209.90 x 297.04 mm): rounded, not cut, to 210.
  // It is also the queue's default paper, the one a new profile starts on.
  const std::set<std::tuple<std::string, std::string, int, int, bool>> expected = {
      {"iso_a4_210x297mm", "A4", 210, 297, true},
      {"na_letter_8.5x11in", "US Letter", 216, 279, false},
      {"na_index-4x6_4x6in", "4 x 6″ (Borderless)", 102, 152, false},
      {"na_index-4x6-ext_6x8in", "6 x 8″", 152, 203, false},
  };
  EXPECT_EQ(papers, expected);
}

// The default paper is the one the queue prints on: the user's lpoptions
// choice over the queue's own default.
TEST_F(PrintersTest, CapabilitiesMarkTheQueuesCurrentPaperAsDefault) {
  ASSERT_TRUE(cups.addPrinter("Photo"));
  const auto defaults = [&] {
    std::vector<std::string> ids;
    const auto r = call("getPrinterCapabilitiesWindows", ValueMap{{"printerName", "Photo"}});
    for (const auto& p : *mapOf(r).at("supportedPaperSizes").getIf<ValueList>())
      if (*p.find("isDefault")->asBool()) ids.push_back(*p.find("id")->asString());
    return ids;
  };
  EXPECT_EQ(defaults(), std::vector<std::string>{"iso_a4_210x297mm"});
  ASSERT_TRUE(host::platform::PrintSystem().storeOptions("Photo", {{"media", "na_letter_8.5x11in"}}));
  EXPECT_EQ(defaults(), std::vector<std::string>{"na_letter_8.5x11in"});
}

TEST_F(PrintersTest, CapabilitiesErrors) {
  ASSERT_TRUE(cups.addPrinter("Photo"));
  for (const Value& arg : {Value(), Value(ValueList{"Photo"}), Value(ValueMap{}), Value(ValueMap{{"printerName", ""}}),
                           Value(ValueMap{{"printerName", 7}})}) {
    const auto r = call("getPrinterCapabilitiesWindows", arg);
    EXPECT_EQ(r.code, "INVALID_ARGUMENTS");
    EXPECT_EQ(r.message, "Printer name is required");
    EXPECT_TRUE(r.details.isNull());
  }
  const auto r = call("getPrinterCapabilitiesWindows", ValueMap{{"printerName", "Nowhere"}});
  EXPECT_EQ(r.code, "PRINTER_ERROR");
  EXPECT_EQ(r.message, "Failed to open printer");
}

// A print server that never answers holds up only the call that asks it: the
// window goes on answering, and the printer list comes back empty once the
// server is gone, never as an error.
TEST(PrintersOnASilentServer, OnlyTheAskingCallWaits) {
  SilentPrintServer server;
  ASSERT_TRUE(server.listening());
  testutil::ScopedEnv env("CUPS_SERVER", server.address());
  PrintingChannelFixture host;
  std::optional<engine::MethodResponse> printers;
  host.appSide.invokeMethod("getPrintersWindows", {}, [&](const engine::MethodResponse& r) { printers = r; });
  EXPECT_TRUE(host.call("getColorProfiles").isSuccess());
  EXPECT_FALSE(printers.has_value());
  server.close();
  ASSERT_TRUE(testutil::waitUntil([&] { return printers.has_value(); }));
  ASSERT_TRUE(printers->isSuccess());
  EXPECT_EQ(printers->result, Value(ValueList{}));
}

// With no print server at all, the list stays empty as always, and the state
// query says the server cannot be reached.
TEST(PrintersWithoutAServer, TheStateSaysTheServerCannotBeReached) {
  QTemporaryDir nowhere;
  testutil::ScopedEnv env("CUPS_SERVER", nowhere.filePath("no.sock").toStdString());
  PrintingChannelFixture host;
  EXPECT_EQ(host.call("getPrintersWindows").result, Value(ValueList{}));
  const auto r = host.call("getPrinterState", ValueMap{{"printerName", "Photo"}});
  ASSERT_EQ(r.kind, engine::MethodResponse::Kind::Error);
  EXPECT_EQ(r.code, "PRINT_SERVER_UNREACHABLE");
}
