/*
 * Tests how print and screen preferences survive being stored, and what loading makes of a stored
 * text that is odd, partial or broken. The tests either put raw JSON into the store and load it
 * through PrintPreferencesService, or save through the service and inspect the raw text. The
 * service is static and works on whichever store is registered at that moment, so a
 * RegisteredStore must stay alive around the calls; without one, loads give defaults or nothing
 * and saves fail. Loading is lenient about single values but strict about a record's shape, and
 * saving margin presets keeps the entries it cannot read.
 */
#include <gtest/gtest.h>

#include "app/features/printing/services/print_preferences_service.h"
#include "tests/print_rules/store_fixture.h"

namespace {

using Service = PrintPreferencesService;

// Registers a fresh store for each call, so one table row cannot affect the next. The store goes
// away on return, which is fine because the loaded preferences are a value of their own.
PrintPreferences loadFrom(const char* storedText) {
  RegisteredStore reg;
  reg.store->setString("print_prefs_v2", QString::fromUtf8(storedText));
  return Service::load();
}

}  // namespace

TEST(PrintPreferences, DefaultsAndStoredFallbacks) {
  const PrintPreferences defaults = PrintPreferences::defaultsForPlatform();
  {
    RegisteredStore reg;
    // With nothing stored under the key, the margins are the platform's 1.5. That differs from a
    // stored record that merely lacks them, tested below.
    EXPECT_EQ(Service::load(), defaults);
  }
  EXPECT_EQ(defaults.marginTopMm, 1.5);
  EXPECT_EQ(defaults.rows, 2);
  EXPECT_EQ(defaults.cutGridColor, "darkGray");
  EXPECT_EQ(defaults.printDpi, 600);
  EXPECT_TRUE(defaults.remember);

  const auto empty = loadFrom("{}");
  EXPECT_EQ(empty.marginTopMm, 0.0);  // a stored record without margins: 0, not 1.5
  EXPECT_EQ(empty.marginLeftMm, 0.0);
  auto expected = defaults;
  expected.marginTopMm = expected.marginRightMm = expected.marginBottomMm = expected.marginLeftMm = 0.0;
  EXPECT_EQ(empty, expected);

  // The whole record falls back when its shape is wrong.
  for (const char* broken : {"not json", "[1,2]", R"({"lastPrinter": 5})", R"({"layout": 3})",
                             R"({"cutGrid": {"color": true}})"}) {
    // These give the full defaults, margins of 1.5 included, and not the zero margins that "{}"
    // gives. One field of the wrong type, such as a number for lastPrinter, is enough.
    EXPECT_EQ(loadFrom(broken), defaults) << broken;
  }
}

TEST(PrintPreferences, LenientValues) {
  struct Case {
    const char* json;
    std::function<bool(const PrintPreferences&)> check;
  } cases[] = {
      {R"({"quality": {"printJpegQuality": 150, "exportJpegQuality": 0}})",
       [](const auto& p) { return p.printJpegQuality == 100 && p.exportJpegQuality == 1; }},
      {R"({"quality": {"gammaCorrectionFactor": 3}})", [](const auto& p) { return p.gammaCorrectionFactor == 2.0; }},
      {R"({"quality": {"gammaCorrectionFactor": -1}})", [](const auto& p) { return p.gammaCorrectionFactor == 0.0; }},
      {R"({"quality": {"printDpi": "300"}, "marginsMm": {"top": "1.2"}})",
       [](const auto& p) { return p.printDpi == 300 && p.marginTopMm == 1.2; }},
      {R"({"quality": {"printDpi": "lots"}, "layout": {"rows": 3.9, "columns": -2.5}})",
       [](const auto& p) { return p.printDpi == 600 && p.rows == 3 && p.columns == -2; }},
      {R"({"lastPaper": {"id": "A4", "name": "A4", "width": 0, "height": 297}})",
       [](const auto& p) { return p.lastPaperSizeId == "A4" && !p.lastPaperWidthMm && p.lastPaperHeightMm == 297; }},
      {R"({"lastPaperSizeId": "Letter", "lastPaper": {"id": "A4"}})",
       [](const auto& p) { return p.lastPaperSizeId == "Letter"; }},
      {R"({"remember": "no", "cutGrid": {"show": "true"}})", [](const auto& p) { return p.remember && !p.showCutGrid; }},
      {R"({"remember": false, "cutGrid": {"show": true}, "quality": {"promptGammaBeforePrint": true}})",
       [](const auto& p) { return !p.remember && p.showCutGrid && p.promptGammaBeforePrint; }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.check(loadFrom(c.json))) << c.json;
}

TEST(PrintPreferences, RoundTripAndPartialUpdate) {
  RegisteredStore reg;
  PrintPreferences p;
  p.lastPrinter = "Office";
  p.lastPaperSizeId = "iso_a4_210x297mm";
  p.lastPaperName = "A4";
  p.lastPaperWidthMm = 210;
  p.lastPaperHeightMm = 297;
  p.marginTopMm = 1.4;
  p.marginRightMm = 1.6;
  p.rows = 4;
  p.showCutGrid = true;
  p.cutGridWidthMm = 0.2;
  p.cutGridColor = "lightGray";
  p.printDpi = 300;
  p.exportJpegQuality = 98;
  p.gammaCorrectionFactor = 1.25;
  p.promptGammaBeforePrint = true;
  ASSERT_TRUE(Service::save(p).isSuccess());
  EXPECT_EQ(Service::load(), p);
  // The raw text is compared from its first character, which fixes the order of the keys as well
  // as their values.
  const QString text = *reg.store->getString("print_prefs_v2");
  EXPECT_TRUE(text.startsWith(R"({"remember":true,"lastPrinter":"Office","lastPaperSizeId":"iso_a4_210x297mm","lastPaper":{"id":)"))
      << text.toStdString();
  // The bottom and left margins were not set above, so their 1.5 comes from the struct's own
  // initial values.
  EXPECT_TRUE(text.contains(R"("marginsMm":{"top":1.4,"right":1.6,"bottom":1.5,"left":1.5})"));

  // Only the printer and the paper change; the rest stays as stored.
  ASSERT_TRUE(Service::saveLastPaperAndPrinter(QString("Lab"), QString("Letter"), std::nullopt, 216).isSuccess());
  const auto updated = Service::load();
  EXPECT_EQ(updated.lastPrinter, "Lab");
  EXPECT_EQ(updated.lastPaperSizeId, "iso_a4_210x297mm");  // the top-level id wins over lastPaper.id
  EXPECT_EQ(updated.lastPaperName, "A4");
  EXPECT_EQ(updated.lastPaperWidthMm, 216);
  EXPECT_EQ(updated.rows, 4);

  // Over a record that is not JSON: only the two parts are stored.
  reg.store->setString("print_prefs_v2", "garbage");
  ASSERT_TRUE(Service::saveLastPaperAndPrinter(QString("Lab"), QString("A4")).isSuccess());
  // Arguments that were not given leave no key behind, not even a null one.
  EXPECT_EQ(*reg.store->getString("print_prefs_v2"), R"({"lastPrinter":"Lab","lastPaper":{"id":"A4"}})");
  const auto sparse = Service::load();
  EXPECT_EQ(sparse.lastPaperSizeId, "A4");
  // The new record has no marginsMm, so the rule for stored records applies and the margin is 0.
  EXPECT_EQ(sparse.marginTopMm, 0.0);

  // This is valid JSON, but lastPaper is text where an object is needed to merge the new paper
  // into. The save reports failure here, whereas the garbage above was simply replaced.
  reg.store->setString("print_prefs_v2", R"({"lastPaper": "A4"})");
  EXPECT_TRUE(Service::saveLastPaperAndPrinter(QString("Lab")).isFailure());
}

TEST(PrintPreferences, MarginPresetsKeepWhatTheyCannotRead) {
  RegisteredStore reg;
  EXPECT_TRUE(Service::loadUserMarginPresets().isEmpty());
  const auto added = Service::addUserMarginPreset("DNP", 1.4, 1.6, 1.1, 1.5);
  ASSERT_TRUE(added.isSuccess());
  EXPECT_EQ(added.value().id.size(), 36);
  EXPECT_EQ(Service::addUserMarginPreset("DNP", 0, 0, 0, 0).value().name, "DNP");  // names may repeat
  EXPECT_EQ(Service::loadUserMarginPresets().size(), 2);
  // New presets go to the end of the list, so the first one added stays at index 0.
  EXPECT_EQ(Service::loadUserMarginPresets()[0], added.value());

  // A text element and a preset whose id is a number are skipped alone...
  reg.store->setString("user_margin_presets_v1",
                       R"([{"id":"a","name":"A","top":"1.5","right":1,"bottom":null,"left":2},"stray",{"id":7,"name":"B"}])");
  auto presets = Service::loadUserMarginPresets();
  ASSERT_EQ(presets.size(), 1);
  // Within a readable preset the margins are lenient: the text "1.5" becomes 1.5 and the null
  // bottom becomes 0.
  EXPECT_EQ(presets[0], (UserMarginPreset{"a", "A", 1.5, 1, 0, 2}));
  // ...and kept in the store when the list is saved again.
  ASSERT_TRUE(Service::addUserMarginPreset("C", 1, 1, 1, 1).isSuccess());
  // The two are "a" and "C"; the entries that could not be read are stored but not counted.
  EXPECT_EQ(Service::loadUserMarginPresets().size(), 2);
  EXPECT_TRUE(reg.store->getString("user_margin_presets_v1")->contains(R"("stray",{"id":7,"name":"B"})"));
  ASSERT_TRUE(Service::deleteUserMarginPreset("a").isSuccess());
  EXPECT_EQ(Service::loadUserMarginPresets().size(), 1);
  EXPECT_TRUE(reg.store->getString("user_margin_presets_v1")->contains("stray"));

  // A stored text that is no list at all is kept aside before it is replaced.
  reg.store->setString("user_margin_presets_v1", "{broken");
  EXPECT_TRUE(Service::loadUserMarginPresets().isEmpty());
  // Even saving an empty list must first copy the old text to the key ending in _unreadable, or
  // the user's data would be lost.
  ASSERT_TRUE(Service::saveUserMarginPresets({}).isSuccess());
  EXPECT_EQ(reg.store->getString("user_margin_presets_v1_unreadable"), "{broken");

  // So is a list nested beyond any preset's shape, which writing back would need deep recursion for.
  const QString deep = QString("[").repeated(100000) + QString("]").repeated(100000);
  reg.store->setString("user_margin_presets_v1", deep);
  EXPECT_TRUE(Service::loadUserMarginPresets().isEmpty());
  // Drops the copy left by the step above, so the check below can see only what this save writes.
  reg.store->remove("user_margin_presets_v1_unreadable");
  ASSERT_TRUE(Service::saveUserMarginPresets({}).isSuccess());
  EXPECT_EQ(reg.store->getString("user_margin_presets_v1_unreadable"), deep);
}

TEST(PrintPreferences, PrinterSettingsAndScreenSettings) {
  RegisteredStore reg;
  // The explicit length is needed because the data starts with a zero byte, where a plain C string
  // would end. The 14 bytes also take in the literal's closing zero, so zeros at both ends must
  // survive the trip through base64 text.
  const QByteArray blob("\x00\x01\xfe\xff settings", 14);
  ASSERT_TRUE(Service::saveDevModeBytes("Office Printer", blob).isSuccess());
  EXPECT_EQ(Service::loadDevModeBytes("Office Printer"), blob);
  EXPECT_FALSE(Service::loadDevModeBytes("office printer"));  // names are exact
  // Writes straight to the key made of the prefix and the printer name, bypassing the service's
  // own encoding.
  reg.store->setString("devmode_b64_Bad", "@@not base64@@");
  EXPECT_FALSE(Service::loadDevModeBytes("Bad"));

  EXPECT_EQ(Service::loadHomeGridZoom(), 5);
  // The range of 2 to 6 is applied in both directions: a stored 9 loads as 6, and a saved 1 is
  // stored as 2. A value of the wrong type gives the default 5.
  reg.store->setInt("home_grid_zoom_v1", 9);
  EXPECT_EQ(Service::loadHomeGridZoom(), 6);
  ASSERT_TRUE(Service::saveHomeGridZoom(1).isSuccess());
  EXPECT_EQ(reg.store->getInt("home_grid_zoom_v1"), 2);
  reg.store->setString("home_grid_zoom_v1", "wide");
  EXPECT_EQ(Service::loadHomeGridZoom(), 5);

  // The two flags have opposite defaults, so saving false for home below is what shows that the
  // value was really stored.
  EXPECT_TRUE(Service::loadHomeStartFromZero());
  EXPECT_FALSE(Service::loadStarredStartFromZero());
  EXPECT_EQ(Service::loadStarredStroke(), 0.0);
  Service::saveHomeStartFromZero(false);
  Service::saveStarredStroke(0.3);
  EXPECT_FALSE(Service::loadHomeStartFromZero());
  EXPECT_EQ(Service::loadStarredStroke(), 0.3);
  ASSERT_TRUE(Service::saveLastImportDir("/home/op/Pictures").isSuccess());
  EXPECT_EQ(Service::loadLastImportDir(), "/home/op/Pictures");
  EXPECT_FALSE(Service::loadLastFrameDir());
}

TEST(PrintPreferences, WithoutAStoreLoadsDefaultsAndSavesFail) {
  coretest::CleanState clean;
  EXPECT_EQ(Service::load(), PrintPreferences::defaultsForPlatform());
  EXPECT_TRUE(Service::save({}).isFailure());
  EXPECT_TRUE(Service::addUserMarginPreset("x", 1, 1, 1, 1).isFailure());
  EXPECT_FALSE(Service::loadDevModeBytes("p"));
  // There is no result to check; the call must simply come back, as an exception would fail the
  // test.
  Service::saveHomeStartFromZero(true);  // ignored
}
