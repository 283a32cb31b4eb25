/*
 * Fixes the vocabulary of effects: their order, stored names, defaults, ranges and slider steps,
 * and the text shown for a value. The names and the order are compared literally, so renaming or
 * moving a type fails here. Display texts depend on a language setting shared by the whole
 * process, which the last test switches and puts back.
 */
#include <gtest/gtest.h>

#include "app/core/localization/app_locale.h"
#include "app/features/effects/models/effect_type.h"

namespace {

// Puts the language back when the test's scope ends, also when an assertion returns early. Other
// tests expect Hebrew texts and would fail if English stayed on.
struct LocaleGuard {
  ~LocaleGuard() { AppLocale::setEnglish(false); }
};

}  // namespace

TEST(EffectType, VocabularyInItsFixedOrder) {
  // Colour is an ARGB number held in a double, which represents 4294967295 exactly. It and
  // strokeExternal have no slider steps, hence none. For exposure, 400 steps over 200 units make a
  // step of 0.5.
  struct Row {
    const char* name;
    double defaultValue, minValue, maxValue;
    std::optional<int> divisions;
  } rows[] = {
      {"exposure", 0, -100, 100, 400},         {"brightness", 0.5, 0, 0.6, 100},
      {"contrast", 0, -1, 1, 100},             {"grayscale", 0, 0, 1, 50},
      {"saturation", 0.5, 0, 1, 100},          {"hue", 0, 0, 1, 72},
      {"sharpness", 0, 0, 1, 19},              {"blur", 0, 0, 1, 50},
      {"shadow", 0, -1, 1, 100},               {"highlight", 0, -1, 1, 100},
      {"stroke", 0, 0, 1, 20},                 {"strokeColor", 4294967295.0, 0, 4294967295.0, std::nullopt},
      {"strokeExternal", 1, 0, 1, std::nullopt}, {"vignette", 0, 0, 1, 100},
      {"temperature", 0, -1, 1, 100},          {"wbTint", 0, -1, 1, 100},
  };
  ASSERT_EQ(std::size(rows), kAllEffectTypes.size());
  for (std::size_t i = 0; i < kAllEffectTypes.size(); ++i) {
    const EffectType type = kAllEffectTypes[i];
    SCOPED_TRACE(rows[i].name);
    // The numeric value must equal the position in the list.
    EXPECT_EQ(static_cast<std::size_t>(type), i);
    EXPECT_EQ(EffectTypeExtension::name(type), rows[i].name);
    EXPECT_EQ(EffectTypeExtension::fromName(rows[i].name), type);
    EXPECT_EQ(EffectTypeExtension::defaultValue(type), rows[i].defaultValue);
    EXPECT_EQ(EffectTypeExtension::minValue(type), rows[i].minValue);
    EXPECT_EQ(EffectTypeExtension::maxValue(type), rows[i].maxValue);
    EXPECT_EQ(EffectTypeExtension::divisions(type), rows[i].divisions);
  }
  // Lookup is case sensitive and knows the camel case form alone; anything else gives none.
  EXPECT_EQ(EffectTypeExtension::fromName("Exposure"), std::nullopt);
  EXPECT_EQ(EffectTypeExtension::fromName("wb_tint"), std::nullopt);
}

TEST(EffectType, DisplayValues) {
  // Exposure snaps to halves: 12.26 × 2 = 24.52 rounds to 25, shown as +12.5, and −0.2 becomes 0
  // without a sign. Brightness and saturation count from 0.5, so 0.6 reads (0.6 − 0.5) × 200 =
  // +20.
  struct Case {
    EffectType type;
    double value;
    QString text;
  } cases[] = {
      {EffectType::exposure, 0, "0"},
      {EffectType::exposure, -0.2, "0"},
      {EffectType::exposure, 0.3, "+0.5"},
      {EffectType::exposure, 12.26, "+12.5"},
      {EffectType::exposure, 12, "+12"},
      {EffectType::exposure, -3.5, "-3.5"},
      {EffectType::exposure, -100, "-100"},
      {EffectType::brightness, 0.5, "0"},
      {EffectType::brightness, 0.6, "+20"},
      {EffectType::brightness, 0, "-100"},
      {EffectType::saturation, 0.56, "+12"},
      {EffectType::contrast, -0.07, "-7"},
      {EffectType::contrast, 0.005, "+1"},  // 0.5 rounds away from zero
      {EffectType::contrast, -0.005, "-1"},
      {EffectType::wbTint, 1, "+100"},
      {EffectType::hue, 0.5, "180°"},
      {EffectType::stroke, 0.35, "7px"},
      {EffectType::blur, 0.25, "3px"},
      {EffectType::grayscale, 1, "100%"},
      {EffectType::vignette, 0.333, "33%"},
      {EffectType::sharpness, 0, "0"},
      {EffectType::sharpness, 0.004, "0"},
      {EffectType::sharpness, 0.25, "+25"},
      {EffectType::strokeColor, 4294916912.0, "ARGB(255,255,59,48)"},
      {EffectType::strokeColor, 4294967295.0, "ARGB(255,255,255,255)"},
      {EffectType::strokeColor, 0x80123456 + 0.9, "ARGB(128,18,52,86)"},  // truncated
      {EffectType::strokeExternal, 0.4, "פנימית"},
      {EffectType::strokeExternal, 0.5, "חיצונית"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EffectTypeExtension::getDisplayValue(c.type, c.value), c.text)
        << EffectTypeExtension::name(c.type).toStdString() << " " << c.value;
  }
}

TEST(EffectType, DisplayTextsFollowTheLanguage) {
  // Has to exist before the language is switched.
  LocaleGuard guard;
  EXPECT_EQ(EffectTypeExtension::displayName(EffectType::wbTint), "גוון WB");
  AppLocale::setEnglish(true);
  EXPECT_EQ(EffectTypeExtension::displayName(EffectType::wbTint), "WB tint");
  EXPECT_EQ(EffectTypeExtension::displayName(EffectType::grayscale), "Black and white");
  EXPECT_EQ(EffectTypeExtension::getDisplayValue(EffectType::strokeExternal, 0.4), "inner");
}
