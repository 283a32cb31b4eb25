/*
 * Checks how a picture becomes a list of suggested effect values and a Hebrew sentence describing
 * them. The path runs from decoded pixels to luminance and colour statistics, from those to pairs
 * of type and value, and then through a blend with the defaults to a text. Most tests call one
 * stage directly through its static function, while the first and the last go end to end through
 * the awaited task. Short rules appear as formulas in the expected values, so a moved threshold
 * shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/features/effects/services/auto_enhance_service.h"
#include "tests/core/core_test_util.h"
#include "tests/effects/effects_test_util.h"

namespace {

using S = AutoEnhanceService;

// Returns the first entry of the type, or none. Keeping none apart from 0 matters, since a rule
// that finds nothing to correct adds no entry.
std::optional<double> valueOf(const EffectValueList& list, EffectType type) {
  for (const auto& [t, v] : list) {
    if (t == type) return v;
  }
  return std::nullopt;
}

// Statistics that suggest nothing but sharpening, with one field changed by the caller.
ImageStats quiet() {
  ImageStats s;
  s.medianLuma = 0.55 * 255;  // middle band: exposure (1 − t) × 6 with t ≈ 0.59, about 2.47
  // The two percentiles lie 180 apart, about 0.71 of the range. That falls between the narrow and
  // the full spread, so contrast is left out.
  s.lumaP5 = 20;
  s.lumaP95 = 200;
  s.lumaStdDev = 60;
  s.meanSaturation = 0.7;
  return s;
}

}  // namespace

TEST(AutoEnhanceService, FlatGreyPictureAtFullStrength) {
  QTemporaryDir dir;
  // With a single grey the percentiles are 128 and the deviation is 0. Exposure becomes (1 −
  // (0.502 − 0.45) / 0.17) × 6 ≈ 4.166 and contrast 0.45 × 0.6 = 0.27, while equal red and blue
  // leave temperature out.
  const QString path = effectstest::writeFlatPicture(dir, "grey.png", QColor(128, 128, 128), QSize(320, 200));
  const auto result = coretest::await(AutoEnhanceService().analyzeAndEnhance(path, 1));
  ASSERT_TRUE(result);
  const EffectType order[] = {EffectType::exposure, EffectType::contrast, EffectType::sharpness, EffectType::highlight,
                              EffectType::saturation};
  const double values[] = {4.166, 0.27, 0.25, 0.208, 0.632};
  // The loop reads five entries by index, so a list of another length has to end the test here.
  ASSERT_EQ(result->adjustments.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(result->adjustments[i].first, order[i]);
    EXPECT_NEAR(result->adjustments[i].second, values[i], 1e-3);
  }
  // These two do not depend on a rounded expectation, so they are held to a much tighter tolerance
  // than the loop's three decimals.
  EXPECT_NEAR(*valueOf(result->adjustments, EffectType::contrast), 0.27, 1e-12);
  EXPECT_NEAR(*valueOf(result->adjustments, EffectType::saturation), 0.632, 1e-12);
}

TEST(AutoEnhanceService, ExposureRuleAroundTheMedianOf045) {
  struct Case {
    int grey;
    std::optional<double> exposure;
  } cases[] = {
      {114, std::nullopt},  // (0.45 − 114/255) × 100 ≈ 0.29: not above 1
      {115, (1 - (115 / 255.0 - 0.45) / (0.62 - 0.45)) * 6},  // just above: about +6
      {51, 25},             // 0.2 × 255
      {179, (0.62 - 179 / 255.0) * 50},  // 0.702: a cut of about −4.1
      {40, (0.45 - 40 / 255.0) * 100},
  };
  // The cases step over the joins of the rule: 114 yields nothing, 115 jumps to almost 6, and
  // above 0.62 the value turns negative. Grey 40 gives (0.45 − 0.157) × 100 ≈ 29.3.
  for (const auto& c : cases) {
    QTemporaryDir dir;
    const QString path = effectstest::writeFlatPicture(dir, "g.png", QColor(c.grey, c.grey, c.grey));
    const auto stats = S::analyzeFile(path);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->medianLuma, c.grey);
    const auto exposure = valueOf(S::computeAdjustments(*stats), EffectType::exposure);
    // Both sides must agree on whether there is a value before either is dereferenced.
    ASSERT_EQ(exposure.has_value(), c.exposure.has_value()) << c.grey;
    if (c.exposure) {
      EXPECT_NEAR(*exposure, *c.exposure, 1e-9) << c.grey;
    }
  }
  ImageStats bright = quiet();
  bright.medianLuma = 0.7 * 255;
  EXPECT_NEAR(*valueOf(S::computeAdjustments(bright), EffectType::exposure), -4, 1e-9);
}

TEST(AutoEnhanceService, AdjustmentRules) {
  struct Case {
    const char* name;
    ImageStats stats;
    EffectType type;
    std::optional<double> value;
  };
  // Generic because each lambda passed in has its own type. It changes a fresh copy, so no case
  // can affect another.
  auto with = [](auto change) {
    ImageStats s = quiet();
    change(s);
    return s;
  };
  const Case cases[] = {
      {"full spread: −0.04 is left out", with([](ImageStats& s) { s.lumaP5 = 0; s.lumaP95 = 255; }),
       EffectType::contrast, std::nullopt},
      {"narrow spread", with([](ImageStats& s) { s.lumaP5 = 100; s.lumaP95 = 150; }), EffectType::contrast,
       (0.45 - 50 / 255.0) * 0.6},
      {"middle spread", quiet(), EffectType::contrast, std::nullopt},
      {"sharpness at no deviation", with([](ImageStats& s) { s.lumaStdDev = 0; }), EffectType::sharpness, 0.25},
      {"sharpness at wide deviation", quiet(), EffectType::sharpness, 0.15},
      {"reddish: cooled", with([](ImageStats& s) { s.meanRed = 200; s.meanBlue = 100; }), EffectType::temperature,
       -((100 / 255.0 - 0.1) * 0.8)},
      {"bluish: warmed", with([](ImageStats& s) { s.meanRed = 60; s.meanBlue = 200; }), EffectType::temperature,
       (140 / 255.0 - 0.1) * 0.8},
      {"slightly warm: nothing", with([](ImageStats& s) { s.meanRed = 150; s.meanBlue = 125; }), EffectType::temperature,
       std::nullopt},
      {"deep shadows", with([](ImageStats& s) { s.lumaP5 = 2; }), EffectType::shadow, 0.24},
      {"no deep shadows", with([](ImageStats& s) { s.lumaP5 = 10; }), EffectType::shadow, std::nullopt},
      {"clipped highlights", with([](ImageStats& s) { s.lumaP95 = 255; }), EffectType::highlight, -0.35},
      {"dull highlights", with([](ImageStats& s) { s.lumaP95 = 105; }), EffectType::highlight, 0.3},
      {"highlights in range", quiet(), EffectType::highlight, std::nullopt},
      {"dull colours", with([](ImageStats& s) { s.meanSaturation = 0.1; }), EffectType::saturation, 0.61},
      {"barely dull", with([](ImageStats& s) { s.meanSaturation = 0.56; }), EffectType::saturation, std::nullopt},
  };
  for (const auto& c : cases) {
    // Looks up the tested type alone, as one changed field can feed several rules: a 95th
    // percentile of 105 also narrows the spread to 85/255, which the contrast rule reads.
    const auto value = valueOf(S::computeAdjustments(c.stats), c.type);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.name;
    if (c.value) {
      EXPECT_NEAR(*value, *c.value, 1e-9) << c.name;
    }
  }
}

TEST(AutoEnhanceService, StrengthBlendsTowardsTheDefaults) {
  const EffectValueList raw = {{EffectType::exposure, 4.166}, {EffectType::saturation, 0.632}};
  const EffectValueList half = S::blend(raw, 0.5);
  // Half way from the default, not half the value: saturation is 0.5 + 0.132 × 0.5 = 0.566, where
  // plain scaling would give 0.316 and drain the colour.
  EXPECT_NEAR(half[0].second, 2.083, 1e-9);
  EXPECT_NEAR(half[1].second, 0.566, 1e-9);
  const EffectValueList none = S::blend(raw, 0);
  EXPECT_EQ(none[0].second, 0);
  EXPECT_EQ(none[1].second, 0.5);
  // Strength is clamped to 0..1, so 7 acts as 1 and −1 as 0.
  EXPECT_EQ(S::blend(raw, 7), raw);
  EXPECT_EQ(S::blend(raw, -1), none);
  // At strength 0 the phrases stay, exposure now reading as darkened.
  EXPECT_EQ(S::buildDescription(none), "הכהיית חשיפה • חיזוק צבעים");
}

TEST(AutoEnhanceService, Descriptions) {
  EXPECT_EQ(S::buildDescription({}), "התמונה נראית מעולה, לא נדרש תיקון");
  // The phrases follow a fixed order of their own: sharpness is passed first, yet exposure is
  // named first.
  EXPECT_EQ(S::buildDescription({{EffectType::sharpness, 0.2}, {EffectType::exposure, 6}}), "הבהרת חשיפה • חידוד תמונה");
  EXPECT_EQ(S::buildDescription({{EffectType::contrast, -0.1},
                                 {EffectType::temperature, 0},
                                 {EffectType::shadow, 0.1},
                                 {EffectType::highlight, -0.2}}),
            "הפחתת ניגודיות • חימום גוון צבע • שחרור צללים • שחזור היילייטים");
  EXPECT_EQ(S::buildDescription({{EffectType::temperature, -0.1}}), "קירור גוון צבע");
}

TEST(AutoEnhanceService, Statistics) {
  // Pure red and pure blue: saturation 1, luminance 76 and 29.
  const unsigned char rgba[] = {255, 0, 0, 255, 0, 0, 255, 0};
  const ImageStats s = S::computeStats(QByteArrayView(reinterpret_cast<const char*>(rgba), 8));
  EXPECT_EQ(s.meanRed, 127.5);
  EXPECT_EQ(s.meanBlue, 127.5);
  EXPECT_EQ(s.meanGreen, 0);
  EXPECT_EQ(s.meanLuma, (76 + 29) / 2.0);
  EXPECT_EQ(s.medianLuma, 29);  // target round(2 × 0.5) = 1: the first bin reaching one pixel
  EXPECT_EQ(s.lumaP5, 0);       // target 0: bin 0 at once
  EXPECT_EQ(s.lumaP95, 76);
  // Deviation divides by the number of pixels: 255 and 0 both lie 127.5 from their mean. Dividing
  // by one less would give about 180.
  EXPECT_EQ(s.redStdDev, 127.5);
  EXPECT_EQ(s.meanSaturation, 1);
  EXPECT_EQ(s.lumaStdDev, 23.5);

  // No pixels: the fixed statistics.
  EXPECT_EQ(S::computeStats({}), ImageStats{});
  EXPECT_EQ(ImageStats{}.lumaP95, 240);

  std::array<int, 256> histogram{};
  histogram[10] = 3;
  histogram[20] = 1;
  // The target is 2 of 4 pixels, and bin 10 already holds 3.
  EXPECT_EQ(S::percentile(histogram, 4, 50), 10);
  EXPECT_EQ(S::percentile(histogram, 4, 87.5), 20);  // 3.5 rounds to 4
  EXPECT_EQ(S::percentile(histogram, 10, 100), 255);  // never reached
}

TEST(AutoEnhanceService, UnreadableFilesGiveNone) {
  QTemporaryDir dir;
  QFile junk(dir.filePath("junk.jpg"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // The first two bytes are a JPEG start marker, so a look at the signature alone would accept
  // this file; decoding has to fail.
  junk.write("\xFF\xD8 not really a jpeg");
  junk.close();
  for (const QString& path : {dir.filePath("missing.png"), junk.fileName(), dir.path(), QString()}) {
    EXPECT_EQ(coretest::await(AutoEnhanceService().analyzeAndEnhance(path, 1)), std::nullopt) << path.toStdString();
  }
}
