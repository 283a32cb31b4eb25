/*
 * Asks the host over its channel to make a printer and a paper the user's defaults, then reads the
 * outcome back from the print system instead of relying on the reply alone. Each test starts with
 * two printers, Office being the server's default, so choosing Photo is a visible change. The
 * reply carries one flag for the printer and one for the paper, and the paper can fail while the
 * printer succeeds. User defaults outlive a call, which is why the table-driven tests that set
 * them clear them before each case.
 */
#include "host/platform/print_system.h"
#include "tests/host_printing/printing_test_support.h"

using engine::Value;
using engine::ValueMap;
using host::platform::PrintSystem;

namespace {

Value flags(bool printerSet, bool paperSet) { return ValueMap{{"printerSet", printerSet}, {"paperSet", paperSet}}; }

// Looks the printer up afresh on each call. A printer that is not found gives a text of its own,
// so it cannot pass for an option that is merely unset.
std::string userOption(const std::string& printer, const std::string& key) {
  const auto details = PrintSystem().details(printer);
  if (!details) return "<no printer>";
  const auto it = details->options.find(key);
  return it == details->options.end() ? "" : it->second;
}

}  // namespace

class DefaultPrinterTest : public CupsTest {
 protected:
  void SetUp() override {
    // The base set-up must come first, since the printers are added to the CUPS server it
    // prepares. A failed assertion here keeps the test body from running.
    CupsTest::SetUp();
    ASSERT_TRUE(cups.addPrinter("Office"));
    ASSERT_TRUE(cups.addPrinter("Photo"));
    ASSERT_TRUE(cups.setServerDefault("Office"));
  }
};

TEST_F(DefaultPrinterTest, PrinterAloneSetsOnlyThePrinter) {
  EXPECT_EQ(call("setDefaultPrinterAndPaper", ValueMap{{"printerName", "Photo"}}).result, flags(true, false));
  EXPECT_EQ(PrintSystem().defaultPrinter(), "Photo");
  EXPECT_EQ(userOption("Photo", "media"), "");
  // The server's own default is left alone: only this user's choice changed.
  cups.resetUserDefaults();
  EXPECT_EQ(PrintSystem().defaultPrinter(), "Office");
}

TEST_F(DefaultPrinterTest, PaperByName) {
  struct Case {
    const char* name;
    const char* media;  // empty: paperSet false
  } cases[] = {
      {"US Letter", "na_letter_8.5x11in"},
      {"A4", "iso_a4_210x297mm"},
      {"a4", "iso_a4_210x297mm"},
      {"iso_a4_210x297mm", "iso_a4_210x297mm"},
      {"na_index-4x6_4x6in", "na_index-4x6_4x6in_borderless"},
      {"4x6", "na_index-4x6_4x6in_borderless"},
      {"10x15 cm", "na_index-4x6_4x6in_borderless"},
      {"Letter", "na_letter_8.5x11in"},
      {"x", ""},       // in two names: no guess
      {"", ""},
      {"A3", ""},
  };
  for (const auto& c : cases) {
    // Without this, the paper chosen by one case would still be read back in a later case that
    // should set none.
    cups.resetUserDefaults();
    const auto r = call("setDefaultPrinterAndPaper", ValueMap{{"printerName", "Photo"}, {"paperName", c.name}});
    // The first character of the expected media decides the paper flag. The printer flag is true
    // throughout: a paper that matches nothing does not stop the printer from being set.
    EXPECT_EQ(r.result, flags(true, *c.media != 0)) << c.name;
    EXPECT_EQ(userOption("Photo", "media"), c.media) << c.name;
  }
}

// Sizes are in millimetres, and 102 × 152 finds the 4 × 6 inch paper (101.6 × 152.4). With the
// sides swapped the same paper is chosen, and only the orientation differs: in IPP, 3 is portrait
// and 4 is landscape.
TEST_F(DefaultPrinterTest, PaperBySizeSetsTheOrientationToo) {
  struct Case {
    Value width, height;
    const char* media;
    const char* orientation;
  } cases[] = {
      {102, 152, "na_index-4x6_4x6in_borderless", "3"},
      {152, 102, "na_index-4x6_4x6in_borderless", "4"},
      {297, 210, "iso_a4_210x297mm", "4"},
      {210.9, 297.2, "iso_a4_210x297mm", "3"},  // reals are cut to whole millimetres
      {100, 100, "", ""},                         // nothing near, and no custom size on this printer
      {0, 297, "", ""},
      {int64_t(1) << 33, int64_t(297), "", ""},  // a whole number that needs 64 bits
  };
  for (const auto& c : cases) {
    cups.resetUserDefaults();
    const auto r = call("setDefaultPrinterAndPaper",
                        ValueMap{{"printerName", "Photo"}, {"paperSize", ValueMap{{"width", c.width}, {"height", c.height}}}});
    EXPECT_EQ(r.result, flags(true, *c.media != 0)) << c.media;
    EXPECT_EQ(userOption("Photo", "media"), c.media);
    // When no paper is chosen, the orientation must stay unset as well, so a refused size leaves
    // no half-made choice behind.
    EXPECT_EQ(userOption("Photo", "orientation-requested"), c.orientation);
  }
}

TEST_F(DefaultPrinterTest, ANameOutweighsASize) {
  // The size given here would match the 4 × 6 paper on its own. Once the name decides, the size is
  // ignored completely, so it sets no orientation either.
  const auto r = call("setDefaultPrinterAndPaper",
                      ValueMap{{"printerName", "Photo"},
                               {"paperName", "US Letter"},
                               {"paperSize", ValueMap{{"width", 102}, {"height", 152}}}});
  EXPECT_EQ(r.result, flags(true, true));
  EXPECT_EQ(userOption("Photo", "media"), "na_letter_8.5x11in");
  EXPECT_EQ(userOption("Photo", "orientation-requested"), "");
}

TEST_F(DefaultPrinterTest, WhatCouldNotBeSetIsNotReportedAsSet) {
  // A4 is a paper Photo does have, but without a known printer there is nothing to attach it to,
  // so both flags are false.
  EXPECT_EQ(call("setDefaultPrinterAndPaper", ValueMap{{"printerName", "Nowhere"}, {"paperName", "A4"}}).result,
            flags(false, false));
  EXPECT_EQ(call("setDefaultPrinterAndPaper", ValueMap{{"printerName", ""}, {"paperName", "A4"}}).result,
            flags(false, false));
  // The refused calls must leave the earlier default in force.
  EXPECT_EQ(PrintSystem().defaultPrinter(), "Office");

  // A user defaults file that cannot be written: nothing is set, and the reply says so.
  const auto home = cups.dir() / "home";
  std::filesystem::create_directories(home / ".cups");
  std::filesystem::create_directory(home / ".cups" / "lpoptions");  // a folder where the file should be
  EXPECT_EQ(call("setDefaultPrinterAndPaper", ValueMap{{"printerName", "Photo"}, {"paperName", "A4"}}).result,
            flags(false, false));
  std::filesystem::remove(home / ".cups" / "lpoptions");
}

// Malformed arguments are answered with an error, unlike an unknown printer, which gets a normal
// reply with false flags. A printer name of the wrong type counts as missing.
TEST_F(DefaultPrinterTest, ArgumentErrors) {
  struct Case {
    Value args;
    const char* message;
  } cases[] = {
      {Value(engine::ValueList{"Photo"}), "Expected map of arguments"},
      {Value("Photo"), "Expected map of arguments"},
      {Value(ValueMap{}), "Missing printerName"},
      {Value(ValueMap{{"printerName", 3}}), "Missing printerName"},
  };
  for (const auto& c : cases) {
    const auto r = call("setDefaultPrinterAndPaper", c.args);
    EXPECT_EQ(r.code, "INVALID_ARGUMENTS");
    EXPECT_EQ(r.message, c.message);
  }
}
