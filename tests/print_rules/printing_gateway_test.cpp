/*
 * Exercises the path from PrintingService through PrintingChannelGateway to the host and back,
 * with FakeHost at the far end of a local messenger. A test sets the next answer, awaits a call,
 * then examines the recorded arguments or the result. The gateway tests cover the value types sent
 * and the ChannelCallError raised for a bad reply; the service tests cover how such errors turn
 * into result codes with localised text, or into plain fallbacks. The printer dialog test also
 * needs a registered store, because the chosen device settings are saved there. AppLocale is
 * shared between tests, so those that switch to English switch back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "app/core/localization/app_locale.h"
#include "app/features/printing/platform/printing_channel_gateway.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/printing/services/printing_service.h"
#include "engine/method_channel.h"
#include "tests/print_rules/store_fixture.h"

namespace {

using engine::Value;
using engine::ValueList;
using engine::ValueMap;

// The host end of printing_channel: records each call and answers as told.
struct FakeHost {
  using Answer = std::function<void(const engine::MethodCall&, engine::MethodResult&)>;

  // Must stay the first member: both channels take its address, and members are built in order of
  // declaration and destroyed in reverse. The channels share one messenger and one name, which is
  // how a call made on appSide reaches the handler on hostSide.
  engine::BinaryMessenger messenger;
  engine::MethodChannel hostSide{&messenger, "printing_channel"};
  engine::MethodChannel appSide{&messenger, "printing_channel"};
  PrintingChannelGateway gateway{&appSide};
  std::optional<engine::MethodCall> lastCall;
  // Until a test says otherwise, the host reports success with no value.
  Answer answer = [](const engine::MethodCall&, engine::MethodResult& r) { r.success(); };

  FakeHost() {
    // The handler captures this, so a FakeHost must stay where it was built. The call is recorded
    // before it is answered, which keeps it available when the answer is an error. The result
    // object is destroyed when the handler returns, so an answer has to reply before then and must
    // not keep the reference.
    hostSide.setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> r) {
      lastCall = call;
      answer(call, *r);
    });
  }
  void reply(Value v) {
    // The value is captured by copy, so the same reply serves every later call until the answer is
    // replaced.
    answer = [v](const engine::MethodCall&, engine::MethodResult& r) { r.success(v); };
  }
  void fail(std::string code, std::string message) {
    answer = [code, message](const engine::MethodCall&, engine::MethodResult& r) { r.error(code, message); };
  }
  // Needs at least one call to have arrived, because lastCall is empty before that.
  const Value& args() const { return lastCall->arguments; }
  const Value& arg(const char* key) const {
    // Stands in for an absent key, so that a type check on it just fails. It has to be static
    // because a reference to it is returned. An absent key and a null one look the same here, so
    // tests for absence use find() on args() instead.
    static const Value kMissing;
    const Value* v = lastCall->arguments.find(key);
    return v ? *v : kMissing;
  }
};

// Awaits the task and turns a ChannelCallError into a value, so a test can check its code. An
// empty result means the call succeeded. Any other exception passes through and fails the test.
template <class T>
std::optional<ChannelCallError> callError(QCoro::Task<T> task) {
  try {
    coretest::await(std::move(task));
  } catch (const ChannelCallError& e) {
    return e;
  }
  return std::nullopt;
}

PrintingService service(FakeHost& host) { return PrintingService(host.gateway); }

}  // namespace

TEST(PrintingChannelGateway, GridJobArgumentsHaveTheKindsTheHostReads) {
  FakeHost host;
  host.reply(int32_t(7));
  GridJobRequest r;
  r.imagePaths = {"/w/a.jpg", "/w/b.jpg"};
  r.outputPaths = {"/w/page_0.jpg"};
  r.framePaths = {"", "/w/frame.png"};
  r.rows = 2;
  r.columns = 1;
  // The size of an A4 page in pixels at the 600 dpi set below: 210 / 25.4 × 600 = 4960.6 and 297 /
  // 25.4 × 600 = 7015.7, both rounded up.
  r.pageWidth = 4961;
  r.pageHeight = 7016;
  r.marginLeft = r.marginRight = r.marginTop = r.marginBottom = 35;
  r.cutGridWidthMm = 0.2;
  r.showCutGrid = true;
  r.dpi = 600;
  // One map per image, in the order of imagePaths; the first image has no effects and still needs
  // its empty map to keep the second in place. The colour 4294967295 does not fit a signed 32-bit
  // integer, which is one reason why effect values travel as reals.
  r.imageEffects = std::vector<CellEffectMap>{{}, {{"exposure", 0.75}, {"strokeColor", 4294967295.0}}};
  r.magnetAspectRatio = 10.0 / 7.5;
  EXPECT_EQ(coretest::await(host.gateway.createGridImagesFastAsync(r)), 7);
  EXPECT_EQ(host.lastCall->method, "createGridImagesFastAsync");
  // The channel's values keep integers and reals apart, so a count sent as a real would be a
  // different kind of value to the host.
  for (const char* key : {"rows", "columns", "pageWidth", "pageHeight", "marginLeft", "marginRight", "marginTop",
                          "marginBottom", "jpegQuality", "dpi"})
    EXPECT_TRUE(host.arg(key).is<int32_t>()) << key;
  EXPECT_EQ(host.arg("pageWidth"), Value(int32_t(4961)));
  EXPECT_TRUE(host.arg("cutGridWidthMm").is<double>());
  EXPECT_TRUE(host.arg("magnetAspectRatio").is<double>());
  EXPECT_EQ(host.arg("showCutGrid"), Value(true));
  EXPECT_EQ(host.arg("cutGridColor"), Value("darkGray"));
  // The empty path is sent as it stands, so the second frame keeps the index of the second image.
  EXPECT_EQ(host.arg("framePaths"), Value(ValueList{"", "/w/frame.png"}));
  const auto& effects = *host.arg("imageEffects").getIf<ValueList>();
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_EQ(effects[0], Value(ValueMap{}));
  EXPECT_EQ(effects[1].find("exposure")->asNumber(), 0.75);
  EXPECT_TRUE(effects[1].find("strokeColor")->is<double>());  // a real even where it is whole

  // NaN needs its own case, since every ordered comparison with it is false and a test for "zero
  // or less" would let it through. Ratios that cannot be used are left out of the arguments, not
  // sent as null.
  for (double ratio : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    r.magnetAspectRatio = ratio;
    r.imageEffects.reset();
    coretest::await(host.gateway.createGridImagesFastAsync(r));
    EXPECT_EQ(host.args().find("magnetAspectRatio"), nullptr) << ratio;
    EXPECT_EQ(host.args().find("imageEffects"), nullptr);
  }
  host.reply({});
  EXPECT_EQ(callError(host.gateway.createGridImagesFastAsync(r))->code(), "BAD_REPLY");  // no job id
}

TEST(PrintingChannelGateway, EachMethodSendsAndReadsItsContract) {
  FakeHost host;
  host.reply(ValueList{ValueMap{{"name", "A"}}, ValueMap{{"name", "B"}}});
  EXPECT_EQ(coretest::await(host.gateway.getPrintersWindows()).size(), 2u);
  EXPECT_TRUE(host.args().isNull());
  // A missing list and a list holding something other than maps are both refused as a whole.
  for (const Value& bad : {Value(), Value(ValueList{Value("A")})}) {
    host.reply(bad);
    EXPECT_EQ(callError(host.gateway.getPrintersWindows())->code(), "BAD_REPLY");
  }

  // Here a null reply is a normal answer, no default printer or a cancelled dialog, and gives an
  // empty result, unlike the printer list above.
  host.reply({});
  EXPECT_FALSE(coretest::await(host.gateway.getDefaultPrinterWindows()));
  // The printer dialog is asked for in the interface's language.
  for (const bool english : {false, true}) {
    AppLocale::setEnglish(english);
    EXPECT_FALSE(coretest::await(host.gateway.pickPrinterAndPaperWindows()));
    EXPECT_EQ(host.args(), Value(ValueMap{{"language", english ? "en" : "he"}}));
  }
  // The language outlives this test, so it is set back to Hebrew for the tests that expect Hebrew
  // messages.
  AppLocale::setEnglish(false);

  host.reply(ValueMap{{"supportedPaperSizes", ValueList{}}});
  coretest::await(host.gateway.getPrinterCapabilitiesWindows("Office"));
  EXPECT_EQ(host.args(), Value(ValueMap{{"printerName", "Office"}}));

  host.reply(ValueMap{{"printerSet", true}, {"paperSet", false}});
  // True although paperSet is false, as no paper was asked for. The paperName key is then absent
  // from the arguments, as the next line checks.
  EXPECT_TRUE(coretest::await(host.gateway.setDefaultPrinterAndPaper("Office", std::nullopt)));
  EXPECT_EQ(host.args(), Value(ValueMap{{"printerName", "Office"}}));
  coretest::await(host.gateway.setDefaultPrinterAndPaper("Office", QString("A4")));
  EXPECT_EQ(host.arg("paperName"), Value("A4"));
  host.reply({});
  EXPECT_FALSE(coretest::await(host.gateway.setDefaultPrinterAndPaper("Office", std::nullopt)));

  host.reply("adobe_rgb");
  EXPECT_EQ(coretest::await(host.gateway.getSelectedColorProfile()), "adobe_rgb");
  host.reply(int32_t(1));
  EXPECT_TRUE(callError(host.gateway.getSelectedColorProfile()));
  host.reply(true);
  EXPECT_TRUE(coretest::await(host.gateway.setSelectedColorProfile("custom:/p.icc")));
  EXPECT_EQ(host.args(), Value(ValueMap{{"profileId", "custom:/p.icc"}}));

  // The job id travels bare, as a 32-bit integer.
  host.reply({});
  // A null status reads as an empty map and not as an error, so a caller polling a job must allow
  // for missing keys.
  EXPECT_TRUE(coretest::await(host.gateway.checkGridJobStatus(12)).empty());
  EXPECT_EQ(host.args(), Value(int32_t(12)));
  host.reply(ValueMap{{"completed", true}, {"success", true}, {"errorMessage", ""}, {"totalTimeMs", int32_t(5)}});
  EXPECT_EQ(coretest::await(host.gateway.checkGridJobStatus(12)).at("completed"), Value(true));

  const ValueMap request{{"imagePaths", ValueList{"/w/p.jpg"}}, {"gammaFactor", 1.0}, {"devmodeBytes", engine::Bytes{1, 2}}};
  coretest::await(host.gateway.printWithLayoutWindows(request));
  EXPECT_EQ(host.args(), Value(request));  // passed unchanged
}

TEST(PrintingChannelGateway, PassesHostErrorsOn) {
  FakeHost host;
  host.fail("NO_PRINTER", "No printer selected and no default printer configured");
  const auto error = callError(host.gateway.printWithLayoutWindows({}));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), "NO_PRINTER");
  EXPECT_EQ(error->message(), "No printer selected and no default printer configured");

  host.answer = [](const engine::MethodCall&, engine::MethodResult& r) { r.notImplemented(); };
  EXPECT_EQ(callError(host.gateway.getSelectedColorProfile())->code(), "NOT_IMPLEMENTED");

  coretest::CleanState clean;  // no HostChannels registered
  // A gateway built without a channel depends on the registered one, so it fails even though the
  // FakeHost above is still alive.
  EXPECT_EQ(callError(PrintingChannelGateway().getPrintersWindows())->code(), "NO_CHANNEL");
}

TEST(PrintingService, FailuresCarryTheirCodeAndTheHostsText) {
  coretest::CleanState clean;
  FakeHost host;
  // The service turns the gateway's exceptions into failed results, so nothing is thrown at the
  // callers below.
  auto printing = service(host);
  host.fail("PRINTER_ERROR", "Failed to open printer");

  const auto printers = coretest::await(printing.getPrinters());
  ASSERT_TRUE(printers.isFailure());
  EXPECT_EQ(printers.error()->code, "DISCOVERY_ERROR");
  EXPECT_EQ(printers.error()->message,
            QString::fromUtf8("שגיאה בגילוי מדפסות: PRINTER_ERROR: Failed to open printer"));
  EXPECT_EQ(coretest::await(printing.getDefaultPrinter()).error()->code, "DEFAULT_PRINTER_ERROR");
  EXPECT_EQ(coretest::await(printing.getPrinterCapabilities("x")).error()->code, "CAPABILITIES_ERROR");
  // Paper sizes come from the capabilities call, so a host error there carries that call's code.
  // The codes for a bad list or a bad entry are tested further down.
  EXPECT_EQ(coretest::await(printing.getPrinterPaperSizes("x")).error()->code, "CAPABILITIES_ERROR");
  EXPECT_EQ(coretest::await(printing.pickPrinterAndPaper()).error()->code, "PICK_PRINTER_PAPER_ERROR");
  // The colour profile and the two setters have no failed result to return: reading falls back to
  // "srgb" and setting gives false.
  EXPECT_EQ(coretest::await(printing.getSelectedColorProfile()), "srgb");
  EXPECT_FALSE(coretest::await(printing.setSelectedColorProfile("srgb")));
  EXPECT_FALSE(coretest::await(printing.setDefaultPrinterAndPaper("x")));

  AppLocale::setEnglish(true);
  EXPECT_EQ(coretest::await(printing.getPrinters()).error()->message,
            "Error discovering printers: PRINTER_ERROR: Failed to open printer");
  AppLocale::setEnglish(false);

  // A printer map of the wrong shape fails the list.
  host.reply(ValueList{ValueMap{{"name", "A"}}});
  EXPECT_EQ(coretest::await(printing.getPrinters()).error()->code, "DISCOVERY_ERROR");
  host.reply({});
  const auto none = coretest::await(printing.getDefaultPrinter());
  // Having no default printer is a success with an empty value, so callers must check both.
  ASSERT_TRUE(none.isSuccess());
  EXPECT_FALSE(none.value());
  host.reply("not a map");
  EXPECT_EQ(coretest::await(printing.getPrinterCapabilities("x")).error()->code, "CAPABILITIES_ERROR");
}

TEST(PrintingService, PaperListsOfAPrinter) {
  coretest::CleanState clean;
  FakeHost host;
  auto printing = service(host);
  auto map = [](const char* id, int w, int h, bool isDefault = false) {
    return Value(ValueMap{{"id", id}, {"name", id}, {"width", int32_t(w)}, {"height", int32_t(h)}, {"isDefault", isDefault}});
  };
  // An absent or empty list gives the three fallback papers, but a list with nothing usable in it
  // stays empty. When no paper is marked as default, the first one becomes it; a mark from the
  // host, as on "b", is kept. Texts are accepted as paper names, and entries of other types, such
  // as the number 5, are skipped.
  struct Case {
    const char* label;
    Value capabilities;
    std::vector<std::string> ids;
    int defaultIndex;  // -1: none
  } cases[] = {
      {"absent", ValueMap{}, {"A4", "Letter", "4x6"}, 0},
      {"empty", ValueMap{{"supportedPaperSizes", ValueList{}}}, {"A4", "Letter", "4x6"}, 0},
      {"unmarked",
       ValueMap{{"supportedPaperSizes", ValueList{map("na_letter_8.5x11in", 215, 279), map("iso_a4_210x297mm", 210, 297)}}},
       {"na_letter_8.5x11in", "iso_a4_210x297mm"}, 0},
      {"marked", ValueMap{{"supportedPaperSizes", ValueList{map("a", 1, 1), map("b", 2, 2, true)}}}, {"a", "b"}, 1},
      {"texts", ValueMap{{"supportedPaperSizes", ValueList{"A3", "My Paper", int32_t(5)}}}, {"A3", "My Paper"}, 0},
      {"nothing usable", ValueMap{{"supportedPaperSizes", ValueList{int32_t(5), true}}}, {}, -1},
  };
  for (const auto& c : cases) {
    host.reply(c.capabilities);
    const auto papers = coretest::await(printing.getPrinterPaperSizes("Office"));
    ASSERT_TRUE(papers.isSuccess()) << c.label;
    // Stops the test on a wrong count, because the loop below indexes the expected ids by the
    // position of each paper.
    ASSERT_EQ(papers.value().size(), static_cast<qsizetype>(c.ids.size())) << c.label;
    for (qsizetype i = 0; i < papers.value().size(); ++i) {
      EXPECT_EQ(papers.value()[i].id.toStdString(), c.ids[i]) << c.label;
      EXPECT_EQ(papers.value()[i].isDefault, i == c.defaultIndex) << c.label << " " << i;
    }
  }
  host.reply(ValueMap{{"supportedPaperSizes", ValueList{"A3", "My Paper"}}});
  const auto texts = coretest::await(printing.getPrinterPaperSizes("Office")).value();
  // "A3" is a known name and brings its own size; an unknown text keeps its name and gets a width
  // of 210.
  EXPECT_EQ(texts[0].height, 420);
  EXPECT_EQ(texts[1].width, 210);
  EXPECT_EQ(texts[1].name, "My Paper");

  host.reply(ValueMap{{"supportedPaperSizes", "A4"}});
  // The code tells where reading stopped: PAPER_SIZES_ERROR when the value is no list at all,
  // PARSE_ERROR below when a single entry is wrong, here a width of 210.5 where an integer is
  // required.
  EXPECT_EQ(coretest::await(printing.getPrinterPaperSizes("x")).error()->code, "PAPER_SIZES_ERROR");
  host.reply(ValueMap{{"supportedPaperSizes", ValueList{ValueMap{{"id", "A4"}, {"width", 210.5}}}}});
  const auto parse = coretest::await(printing.getPrinterPaperSizes("x"));
  EXPECT_EQ(parse.error()->code, "PARSE_ERROR");
  EXPECT_TRUE(parse.error()->message.startsWith(QString::fromUtf8("שגיאה בפרסור גדלי נייר: ")));
}

TEST(PrintingService, PrinterDialogStoresTheChosenSettings) {
  RegisteredStore reg;
  FakeHost host;
  auto printing = service(host);

  // A null reply means the dialog was closed without a choice, which the service reports as a
  // failure with its own code.
  host.reply({});
  const auto cancelled = coretest::await(printing.pickPrinterAndPaper());
  EXPECT_EQ(cancelled.error()->code, "CANCELLED");
  EXPECT_EQ(cancelled.error()->message, QString::fromUtf8("בחירה בוטלה"));

  // The reply has no display name and no paper, so the printer's name is used for both names and
  // the paper becomes A4. The bytes are saved under the printer's name; 250 comes back as \xfa.
  host.reply(ValueMap{{"printerName", "Office"}, {"devmodeBytes", engine::Bytes{1, 2, 250}}});
  const auto picked = coretest::await(printing.pickPrinterAndPaper());
  ASSERT_TRUE(picked.isSuccess());
  EXPECT_EQ(picked.value().printer.name, "Office");
  EXPECT_EQ(picked.value().printer.displayName, "Office");
  EXPECT_EQ(picked.value().printer.description, "Selected printer");
  EXPECT_EQ(picked.value().paper.id, "A4");
  EXPECT_TRUE(picked.value().paper.isDefault);
  EXPECT_EQ(PrintPreferencesService::loadDevModeBytes("Office"), QByteArray("\x01\x02\xfa", 3));

  // The settings may also arrive as a list of integers, which is stored as the same kind of bytes.
  host.reply(ValueMap{{"printerName", "Lab"}, {"printerDisplayName", "Lab 2"}, {"devmodeBytes", ValueList{int32_t(9)}}});
  EXPECT_EQ(coretest::await(printing.pickPrinterAndPaper()).value().printer.displayName, "Lab 2");
  EXPECT_EQ(PrintPreferencesService::loadDevModeBytes("Lab"), QByteArray("\x09", 1));

  host.reply(ValueMap{{"printerName", "Plain"}});
  EXPECT_TRUE(coretest::await(printing.pickPrinterAndPaper()).isSuccess());
  // Without settings in the reply the choice still succeeds, and nothing is stored for that
  // printer.
  EXPECT_FALSE(PrintPreferencesService::loadDevModeBytes("Plain"));

  host.reply(ValueMap{{"printerName", int32_t(3)}});
  EXPECT_EQ(coretest::await(printing.pickPrinterAndPaper()).error()->code, "PICK_PRINTER_PAPER_ERROR");
}
