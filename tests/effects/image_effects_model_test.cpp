/*
 * Pins down the effects model as an immutable value: setting an effect returns a new model with
 * the value clamped to that effect's range. Entries keep insertion order for JSON, while equality
 * and hash ignore it. A stored default is still an entry, so it counts for equality and JSON but
 * not as a visible effect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/features/effects/models/image_effects_model.h"

TEST(ImageEffectsModel, SetEffectClampsIntoTheRange) {
  // Cases lie beyond both ends of a range, just past an end, and inside it. Brightness 0.9 is cut
  // to 0.6, for example, while saturation 0.25 passes unchanged.
  struct Case {
    EffectType type;
    double value;
    double stored;
  } cases[] = {
      {EffectType::exposure, 150, 100},      {EffectType::exposure, -100.5, -100},
      {EffectType::brightness, 0.9, 0.6},    {EffectType::contrast, -3, -1},
      {EffectType::strokeColor, -5, 0},      {EffectType::strokeColor, 5e9, 4294967295.0},
      {EffectType::saturation, 0.25, 0.25},  {EffectType::temperature, 1.0000001, 1},
  };
  for (const auto& c : cases) {
    const ImageEffectsModel model = ImageEffectsModel().setEffect(c.type, c.value);
    ASSERT_EQ(model.entries().size(), 1u);
    EXPECT_EQ(model.entries()[0].second, c.stored) << EffectTypeExtension::name(c.type).toStdString();
  }
}

TEST(ImageEffectsModel, StoredDefaultCountsForEqualityButNotForEffects) {
  const ImageEffectsModel empty;
  // For brightness the neutral value is 0.5, not 0, so this adds an entry that changes nothing in
  // the picture.
  const ImageEffectsModel neutral = empty.setEffect(EffectType::brightness, 0.5);
  EXPECT_FALSE(neutral.hasEffects());
  EXPECT_EQ(neutral.toJson().dump(), R"({"brightness":0.5})");
  EXPECT_FALSE(neutral == empty);
  EXPECT_FALSE(empty.hasEffects());
  EXPECT_EQ(empty.toJson().dump(), "{}");

  EXPECT_TRUE(empty.setEffect(EffectType::brightness, 0.55).hasEffects());
  // NaN equals no number, the default included, so it counts as an effect.
  EXPECT_TRUE(empty.setEffect(EffectType::hue, std::numeric_limits<double>::quiet_NaN()).hasEffects());
}

TEST(ImageEffectsModel, GetEffectReadsDefaultsAndAlwaysAnOuterBorder) {
  const ImageEffectsModel empty;
  EXPECT_EQ(empty.getEffect(EffectType::saturation), 0.5);
  EXPECT_EQ(empty.getEffect(EffectType::strokeColor), 4294967295.0);
  EXPECT_EQ(empty.getEffect(EffectType::strokeExternal), 1);
  const ImageEffectsModel inner = empty.setEffect(EffectType::strokeExternal, 0);
  EXPECT_EQ(inner.getEffect(EffectType::strokeExternal), 1);
  EXPECT_EQ(inner.entries()[0].second, 0);  // stored as set, read as 1
}

TEST(ImageEffectsModel, SetEffectMakesANewModelAndKeepsInsertionOrder) {
  const ImageEffectsModel a = ImageEffectsModel().setEffect(EffectType::wbTint, 0.2).setEffect(EffectType::exposure, 5);
  // Setting an effect that is already present keeps its position, so wbTint stays ahead of
  // exposure.
  const ImageEffectsModel b = a.setEffect(EffectType::wbTint, -0.4);
  EXPECT_EQ(a.getEffect(EffectType::wbTint), 0.2);  // the receiver is unchanged
  EXPECT_EQ(a.toJson().dump(), R"({"wbTint":0.2,"exposure":5.0})");
  EXPECT_EQ(b.toJson().dump(), R"({"wbTint":-0.4,"exposure":5.0})");  // replaced in place
}

TEST(ImageEffectsModel, EqualityAndHashIgnoreOrder) {
  const ImageEffectsModel a =
      ImageEffectsModel().setEffect(EffectType::contrast, 0.3).setEffect(EffectType::vignette, 0.5);
  const ImageEffectsModel b =
      ImageEffectsModel().setEffect(EffectType::vignette, 0.5).setEffect(EffectType::contrast, 0.3);
  EXPECT_TRUE(a == b);
  // Equal models must hash alike, or hashed containers would treat the same effects in another
  // order as a different key.
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(std::hash<ImageEffectsModel>()(a), std::hash<ImageEffectsModel>()(b));
  EXPECT_FALSE(a == b.setEffect(EffectType::contrast, 0.31));
  EXPECT_FALSE(a == ImageEffectsModel().setEffect(EffectType::contrast, 0.3));
  EXPECT_TRUE(ImageEffectsModel() == ImageEffectsModel());
}

TEST(ImageEffectsModel, ToString) {
  EXPECT_EQ(ImageEffectsModel().toString(), "ImageEffectsModel(no effects)");
  const ImageEffectsModel model =
      ImageEffectsModel().setEffect(EffectType::exposure, 12.26).setEffect(EffectType::hue, 0.5);
  // The text shows display units, not stored values: hue 0.5 reads as half of 360°, and 12.26
  // appears as +12.5.
  EXPECT_EQ(model.toString(), "ImageEffectsModel(חשיפה: +12.5, גוון: 180°)");
}
