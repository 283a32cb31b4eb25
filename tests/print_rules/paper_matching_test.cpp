/*
 * Pins how paper and printer records are recognised, read from the host's maps and compared, using
 * plain values with no printer or store. The recognition table builds papers directly through
 * paper(), while the model tests go through fromMap and fromJson, so they also cover the defaults
 * for missing keys and the errors thrown for wrong types. Equality rests on one key per model, the
 * id for papers and the name for printers, so two records that compare equal can still differ in
 * size, display name or flags.
 */
#include <gtest/gtest.h>

#include "app/features/printing/domain/paper_utils.h"
#include "app/features/printing/models/paper_size_model.h"
#include "app/features/printing/models/printer_model.h"

namespace {

// Width comes before height, both in millimetres, with no default mark and no vendor options. The
// text goes through fromUtf8 because some of the names hold signs outside ASCII, such as × and ″.
PaperSizeModel paper(const char* id, const char* name, int w, int h) {
  return {QString::fromUtf8(id), QString::fromUtf8(name), w, h, false, std::nullopt};
}

}  // namespace

// The three kinds are judged independently, so a row may expect two: "Index 4x6 Extension" at 152
// by 203 is 4x6 by its name and 6x8 by its size. Neighbouring characters matter too: "104x60"
// contains the characters 4x6 yet must not be taken for that format, just as RA4 and A4x3 must not
// pass for A4.
TEST(PaperUtils, RecognisesKindsByNameOrSize) {
  struct Case {
    PaperSizeModel paper;
    bool a4, sixByEight, fourBySix;
  } cases[] = {
      // Names as drivers write them
      {paper("A4", "A4", 210, 297), true, false, false},
      {paper("a4", "a4", 0, 0), true, false, false},                          // lower case, no size
      {paper("9", "A4 Borderless Photo", 100, 100), true, false, false},       // A4 then other words
      {paper("DMPAPER_9", "A4 (210 × 297 mm)", 1, 1), true, false, false},
      {paper("x", "Photo 4 x 6", 1, 1), false, false, true},                   // spaces around the x
      {paper("x", "4″×6″", 1, 1), false, false, true},                         // multiplication sign, inch marks
      {paper("x", "Index 6x8 in", 1, 1), false, true, false},
      {paper("", "", 210, 297), true, false, false},                            // empty names: size decides
      // CUPS media keywords and their names
      {paper("iso_a4_210x297mm", "A4", 210, 297), true, false, false},
      {paper("na_letter_8.5x11in", "US Letter", 215, 279), false, false, false},  // 18 mm off A4's long side
      {paper("na_index-4x6_4x6in", "4 x 6\"", 101, 152), false, false, true},
      {paper("na_index-4x6-ext_6x8in", "Index 4x6 Extension", 152, 203), false, true, true},
      {paper("iso_ra4_241x305mm", "RA4", 241, 305), false, false, false},    // not A4 by name, nor by size
      {paper("iso_a4x3_630x297mm", "A4x3", 297, 630), false, false, false},
      {paper("custom_104x60mm_104x60mm", "104 x 60mm", 104, 60), false, false, false},
      {paper("om_small-photo_100x150mm", "10 x 15cm", 100, 150), false, false, true},  // by size
      // Sizes only
      {paper("p", "10x15 cm", 100, 150), false, false, true},
      {paper("p", "15x20 cm", 150, 200), false, true, false},
      {paper("p", "5x7 inch", 127, 178), false, false, false},
      {paper("p", "big", 218, 305), true, false, false},   // both sides 8 mm off: inclusive
      {paper("p", "big", 219, 297), false, false, false},  // 9 mm off
      {paper("p", "turned", 297, 210), true, false, false},
  };
  for (const auto& c : cases) {
    // Ids such as "x" and "p" repeat in the table, so the label joins id and name to point at the
    // failing row.
    const std::string label = c.paper.id.toStdString() + " / " + c.paper.name.toStdString();
    EXPECT_EQ(PaperUtils::isA4Paper(c.paper), c.a4) << label;
    EXPECT_EQ(PaperUtils::is6x8Paper(c.paper), c.sixByEight) << label;
    EXPECT_EQ(PaperUtils::is4x6Paper(c.paper), c.fourBySix) << label;
  }
}

TEST(PaperUtils, NormalizeTextAndMatching) {
  EXPECT_EQ(PaperUtils::normalizeText(QString::fromUtf8("A4 (210 × 297 mm)")), "a4(210x297mm)");
  EXPECT_EQ(PaperUtils::normalizeText(QString::fromUtf8("4″×6″")), "4x6");
  // Hebrew letters, the underscore and the dot are all dropped, which turns "10.5" into "105".
  EXPECT_EQ(PaperUtils::normalizeText(QString::fromUtf8("נייר_10.5")), "105");
  // The paper's own sides are put in order before comparing, so 152 by 102 fits 102 by 152. The
  // expected sides are not, so a caller must pass the shorter one first; the next line shows 152,
  // 102 failing.
  EXPECT_TRUE(PaperUtils::matchesPaper(paper("p", "p", 152, 102), 102, 152));
  EXPECT_FALSE(PaperUtils::matchesPaper(paper("p", "p", 152, 102), 152, 102));
}

TEST(PaperSizeModel, ReadsHostMapsAndComparesById) {
  const auto a4 = PaperSizeModel::fromMap({{"id", "A4"}, {"name", "A4"}});
  EXPECT_EQ(a4.width, 210);
  EXPECT_EQ(a4.height, 297);
  EXPECT_FALSE(a4.isDefault);
  EXPECT_FALSE(a4.vendorOptions);
  EXPECT_EQ(a4.fullDisplayName(), QString::fromUtf8("A4 (210×297mm)"));
  EXPECT_EQ(a4.toString(), "PaperSizeModel(id: A4, name: A4, width: 210, height: 297, isDefault: false)");

  const auto options =
      PaperSizeModel::fromMap({{"id", "x"}, {"width", int64_t(100)}, {"vendorOptions", engine::ValueMap{{"a", "b"}}}});
  EXPECT_EQ(options.width, 100);
  EXPECT_EQ(options.vendorOptions->value("a"), "b");

  // One value of the wrong type is enough to reject a map. Nothing is converted: 210.0 is refused
  // although it is whole, because it travels as a real and not as an integer, and a vendor option
  // must be text.
  for (const engine::ValueMap& bad : {engine::ValueMap{{"width", 210.0}}, engine::ValueMap{{"id", int32_t(4)}},
                                      engine::ValueMap{{"isDefault", "yes"}},
                                      engine::ValueMap{{"vendorOptions", engine::ValueMap{{"a", int32_t(1)}}}}}) {
    EXPECT_THROW(PaperSizeModel::fromMap(bad), PaperParseError);
  }

  EXPECT_EQ(paper("A4", "A4", 210, 297), paper("A4", "other", 297, 210));
  EXPECT_NE(paper("A4", "A4", 210, 297), paper("a4", "A4", 210, 297));
  const auto fallback = Papers::fallbackList();
  ASSERT_EQ(fallback.size(), 3);
  EXPECT_TRUE(fallback[0].isDefault);
  EXPECT_EQ(fallback[2].name, "4x6 inch");
  EXPECT_EQ(Papers::forLookupText("a3")->height, 420);
  EXPECT_FALSE(Papers::forLookupText("A3"));  // the caller lower-cases
}

TEST(PrinterModel, ReadsHostMapsAndComparesByName) {
  const auto p = PrinterModel::fromJson({{"name", "Office"}, {"displayName", "Office"}});
  EXPECT_EQ(p.supportedPaperSizes, (QStringList{"A4", "Letter"}));
  EXPECT_TRUE(p.isOnline);
  EXPECT_FALSE(p.isDefault);
  EXPECT_EQ(p.toString(), "PrinterModel(name: Office, displayName: Office, isDefault: false, isOnline: true)");
  const auto json = p.toJson();
  // An unset field such as supportsColor is written as null and not left out, so it still counts
  // among the ten entries.
  EXPECT_EQ(json.size(), 10u);
  EXPECT_TRUE(json.at("supportsColor").isNull());

  const auto full = PrinterModel::fromJson({{"name", "Office"},
                                           {"displayName", "Front desk"},
                                           {"isDefault", true},
                                           {"isOnline", false},
                                           {"description", "x"},
                                           {"supportedPaperSizes", engine::ValueList{"4x6"}}});
  EXPECT_EQ(full, p);  // same name
  EXPECT_EQ(full.supportedPaperSizes, QStringList{"4x6"});
  EXPECT_FALSE(full.isOnline);

  for (const engine::ValueMap& bad :
       {engine::ValueMap{{"displayName", "a"}}, engine::ValueMap{{"name", int32_t(1)}, {"displayName", "a"}},
        engine::ValueMap{{"name", "a"}, {"displayName", "a"}, {"isOnline", "no"}},
        engine::ValueMap{{"name", "a"}, {"displayName", "a"}, {"supportedPaperSizes", engine::ValueList{int32_t(1)}}}}) {
    EXPECT_THROW(PrinterModel::fromJson(bad), PrinterParseError);
  }
  // The printer appears by its displayName, "Front desk", and not by the name "Office" that
  // decides equality.
  EXPECT_EQ((PrinterAndPaper{full, Papers::fallbackA4()}).toString(),
            QString::fromUtf8("PrinterAndPaper(printer: Front desk, paper: A4 (210×297mm))"));
}
