/*
 * Exercises the manager that keeps effect values and style presets per photo, remembers two
 * defaults in the preferences, and announces changes through counters. A photo without a model of
 * its own gets one seeded from the stored defaults; a change stores it and then raises the
 * photo's, the border's and the global counter as needed. Counters are watched through signal
 * spies that have to exist before the change. The last tests run automatic enhancement, whose
 * results return asynchronously and are merged into the model as it stands at that moment.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <vector>

#include "app/core/localization/tr.h"
#include "app/core/models/image_item.h"
#include "app/core/services/preferences_store.h"
#include "app/features/effects/services/effects_manager.h"
#include "tests/core/core_test_util.h"
#include "app/shared/file_name_list.h"
#include "tests/effects/effects_test_util.h"
#include "tests/support/timed_file_hold.h"
#include "tests/support/window_thread_stats.h"

namespace {

// Fills in just the id and path; the tests use the id as the key for effects and the path for
// analysis.
ImageItem photo(const QString& id, const QString& path = {}) {
  ImageItem item;
  item.id = id;
  item.path = path;
  return item;
}

// Member order matters: the store needs the directory's path and the manager keeps using the
// store. Destruction runs in reverse, so the manager goes first.
class EffectsManagerTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  PreferencesStore store{dir.filePath("preferences.json")};
  EffectsManager manager{&store};
};

}  // namespace

TEST(EffectsManagerSeeding, NewIdsStartFromTheStoredDefaults) {
  // Expected models are given as JSON, which shows that a default equal to the neutral value
  // leaves no entry. Sharpness −2 is clamped to 0 and thus vanishes, while stroke 7 is clamped to
  // 1 and stays.
  struct Case {
    const char* json;
    const char* seeded;  // toJson of the seeded model
  } cases[] = {
      {R"({})", "{}"},
      {R"({"effects_default_sharpness": 0.3})", R"({"sharpness":0.3})"},
      {R"({"effects_default_sharpness": 0})", "{}"},  // the default itself is not an entry
      {R"({"effects_default_sharpness": 1, "effects_default_stroke": 0.2})", R"({"sharpness":1.0,"stroke":0.2})"},
      {R"({"effects_default_stroke": 7})", R"({"stroke":1.0})"},         // clamped when read
      {R"({"effects_default_sharpness": -2})", "{}"},                     // clamped to its default
      {R"({"effects_default_stroke": "0.5"})", "{}"},                     // not a number: ignored
      {R"({"effects_default_contrast": 0.5, "effects_default_blur": 1})", "{}"},  // only the two remembered
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    PreferencesStore store(effectstest::writePreferences(dir, c.json));
    EffectsManager manager(&store);
    const ImageEffectsModel model = manager.getImageEffects("p1");
    EXPECT_EQ(model.toJson().dump(), c.seeded) << c.json;
    // Converted to a string because comparing two char pointers would compare addresses, not
    // texts.
    EXPECT_EQ(manager.imageHasEffects("p1"), std::string(c.seeded) != "{}") << c.json;
  }
}

TEST_F(EffectsManagerTest, SeededModelIsNotKeptUntilAChange) {
  // Reading must not store the seeded model, or the new default written next would not reach this
  // photo.
  EXPECT_EQ(manager.getImageEffects("p1"), ImageEffectsModel());
  store.setDouble("effects_default_sharpness", 0.4);
  EXPECT_EQ(manager.getImageEffects("p1").getEffect(EffectType::sharpness), 0.4);  // seeded anew
  // The first change fixes the seeded values along with the new one, so the later default of 0.9
  // leaves the photo at 0.4.
  manager.applyEffectToImage("p1", EffectType::contrast, 0.2);
  store.setDouble("effects_default_sharpness", 0.9);
  const ImageEffectsModel kept = manager.getImageEffects("p1");
  // Entries keep the order in which they were set: sharpness came with the seed, contrast after
  // it, though contrast comes first among the types.
  EXPECT_EQ(kept.toJson().dump(), R"({"sharpness":0.4,"contrast":0.2})");
}

TEST_F(EffectsManagerTest, OnlySharpnessAndBorderWidthBecomeDefaults) {
  manager.applyEffectToImage("p1", EffectType::brightness, 0.55);
  manager.applyEffectToImage("p1", EffectType::strokeColor, 0);
  // Neither brightness nor border colour may leave a key behind.
  EXPECT_TRUE(store.keys().isEmpty());
  manager.applyEffectToImage("p1", EffectType::stroke, 0.2);
  EXPECT_EQ(store.getDouble("effects_default_stroke"), 0.2);
  manager.applyEffectToImage("p1", EffectType::sharpness, 3);  // stored as passed, clamped on the photo
  EXPECT_EQ(store.getDouble("effects_default_sharpness"), 3);
  EXPECT_EQ(manager.getImageEffects("p1").getEffect(EffectType::sharpness), 1);
  // The stored 3 is clamped again on reading, so a new photo starts at 1.
  EXPECT_EQ(manager.getImageEffects("new").getEffect(EffectType::sharpness), 1);
  EXPECT_EQ(manager.getImageEffects("new").getEffect(EffectType::stroke), 0.2);
}

TEST_F(EffectsManagerTest, ChangeCountersOfOnePhoto) {
  struct Case {
    EffectType type;
    int strokeBumps;
  } cases[] = {{EffectType::contrast, 0}, {EffectType::stroke, 1}, {EffectType::strokeColor, 1}, {EffectType::vignette, 0}};
  for (const auto& c : cases) {
    // A new id for each case gives fresh counters, so one case's signals cannot be counted in the
    // next.
    const QString id = "p" + EffectTypeExtension::name(c.type);
    // Asking for the counter creates it. It has to happen before the change, as an unwatched photo
    // gets no counter.
    QSignalSpy image(&manager.getImageNotifier(id), &ChangeCounter::changed);
    QSignalSpy stroke(&manager.getStrokeNotifier(id), &ChangeCounter::changed);
    QSignalSpy global(&manager.effectsNotifier(), &ChangeCounter::changed);
    // Watches a photo that is not touched, to show that a change of one photo stays with it.
    QSignalSpy other(&manager.getImageNotifier("other"), &ChangeCounter::changed);
    manager.applyEffectToImage(id, c.type, 0.5);
    EXPECT_EQ(image.count(), 1);
    EXPECT_EQ(stroke.count(), c.strokeBumps);
    EXPECT_EQ(global.count(), 1);
    EXPECT_EQ(other.count(), 0);
    EXPECT_EQ(global.at(0).at(0).toInt(), manager.effectsNotifier().value());  // the new count
  }
}

TEST_F(EffectsManagerTest, NotifyingAnUnwatchedIdCreatesNoCounter) {
  const int before = manager.effectsNotifier().value();
  manager.applyEffectToImage("quiet", EffectType::contrast, 0.1);
  // Asks without creating, unlike getImageNotifier, which would make the counter this test says is
  // absent.
  EXPECT_FALSE(manager.hasImageNotifier("quiet"));
  EXPECT_EQ(manager.effectsNotifier().value(), before + 1);
  // The stroke counter is made on demand by a border change, as the cell asks for it anyway.
  manager.setImageEffects("quiet", ImageEffectsModel());
  EXPECT_FALSE(manager.hasImageNotifier("quiet"));
  // A count of 1 proves that setImageEffects made and raised the counter. Had it been created by
  // this call, it would read 0. The earlier contrast change did not raise it.
  EXPECT_EQ(manager.getStrokeNotifier("quiet").value(), 1);
}

TEST_F(EffectsManagerTest, ApplyToAllPhotos) {
  manager.applyEffectToImage("a", EffectType::contrast, 0.3);
  QSignalSpy a(&manager.getImageNotifier("a"), &ChangeCounter::changed);
  QSignalSpy unrelated(&manager.getImageNotifier("z"), &ChangeCounter::changed);
  QSignalSpy strokeB(&manager.getStrokeNotifier("b"), &ChangeCounter::changed);
  QSignalSpy global(&manager.effectsNotifier(), &ChangeCounter::changed);

  manager.applyEffectToAllImages({photo("a"), photo("b")}, EffectType::stroke, 0.5);
  // The new value joins the existing entries; the earlier contrast of photo a is kept.
  EXPECT_EQ(manager.getImageEffects("a").toJson().dump(), R"({"contrast":0.3,"stroke":0.5})");
  EXPECT_EQ(manager.getImageEffects("b").toJson().dump(), R"({"stroke":0.5})");
  EXPECT_EQ(store.getDouble("effects_default_stroke"), 0.5);
  // Two photos changed, but listeners redraw once: the global counter rises once per call, not
  // once per photo.
  EXPECT_EQ(global.count(), 1);
  EXPECT_EQ(a.count(), 1);
  EXPECT_EQ(unrelated.count(), 1);  // every photo counter hears an all-photos change
  EXPECT_EQ(strokeB.count(), 1);

  manager.applyEffectToAllImages({photo("a"), photo("b")}, EffectType::hue, 0.2);
  // Still 1 from the border change, since hue does not concern the border.
  EXPECT_EQ(strokeB.count(), 1);
}

TEST_F(EffectsManagerTest, SetImageEffectsCopiesBetweenPhotos) {
  manager.applyEffectToImage("source", EffectType::exposure, 30);
  manager.applyEffectToImage("source", EffectType::vignette, 0.4);
  manager.setImageStylePreset("source", StylePreset::cartoon);
  QSignalSpy image(&manager.getImageNotifier("copy"), &ChangeCounter::changed);
  QSignalSpy stroke(&manager.getStrokeNotifier("copy"), &ChangeCounter::changed);

  // As the batch history restores a copy of a photo.
  manager.setImageEffects("copy", manager.getImageEffects("source"));
  // Presets are kept apart from effect values, so a full copy takes both calls.
  if (manager.imageHasStylePreset("source")) manager.setImageStylePreset("copy", manager.getImageStylePreset("source"));

  EXPECT_EQ(manager.getImageEffects("copy"), manager.getImageEffects("source"));
  EXPECT_EQ(manager.getImageStylePreset("copy"), StylePreset::cartoon);
  // One signal from the effects and one from the preset. The border counter hears just the
  // effects, although the source has no border value, because replacing a whole model counts as a
  // border change.
  EXPECT_EQ(image.count(), 2);
  EXPECT_EQ(stroke.count(), 1);
  // The copy is independent afterwards.
  manager.applyEffectToImage("copy", EffectType::vignette, 0);
  EXPECT_EQ(manager.getImageEffects("source").getEffect(EffectType::vignette), 0.4);
}

TEST_F(EffectsManagerTest, StylePresets) {
  EXPECT_EQ(manager.getImageStylePreset("p"), StylePreset::none);
  EXPECT_FALSE(manager.imageHasStylePreset("p"));
  QSignalSpy image(&manager.getImageNotifier("p"), &ChangeCounter::changed);
  manager.setImageStylePreset("p", StylePreset::anime);
  EXPECT_TRUE(manager.imageHasStylePreset("p"));
  manager.resetImageStylePreset("p");
  EXPECT_EQ(manager.getImageStylePreset("p"), StylePreset::none);
  // Setting and resetting each raise the photo's counter once.
  EXPECT_EQ(image.count(), 2);
  EXPECT_EQ(stylePresetFromName(stylePresetName(StylePreset::portrait)), StylePreset::portrait);
  EXPECT_EQ(stylePresetName(StylePreset::none), "none");
}

TEST_F(EffectsManagerTest, ResetsForgetValuesAndDefaults) {
  // These two calls also store 0.3 and 0.25 as defaults, which the resets treat differently.
  manager.applyEffectToImage("p", EffectType::sharpness, 0.3);
  manager.applyEffectToImage("p", EffectType::stroke, 0.25);
  manager.applyEffectToImage("p", EffectType::contrast, 0.5);
  manager.setImageStylePreset("p", StylePreset::anime);
  store.setDouble("effects_default_blur", 0.5);  // any of the sixteen keys goes
  QSignalSpy image(&manager.getImageNotifier("p"), &ChangeCounter::changed);
  QSignalSpy global(&manager.effectsNotifier(), &ChangeCounter::changed);

  manager.resetAllEffectsForNewImport();
  // The photo's own values are gone, and what shows is a fresh seed: the border width survives a
  // new import as a default, sharpness does not. Hence an untouched photo looks the same.
  EXPECT_EQ(manager.getImageEffects("p").toJson().dump(), R"({"stroke":0.25})");
  EXPECT_EQ(manager.getImageEffects("other").toJson().dump(), R"({"stroke":0.25})");
  EXPECT_FALSE(store.contains("effects_default_sharpness"));
  EXPECT_FALSE(store.contains("effects_default_blur"));
  EXPECT_EQ(manager.getImageStylePreset("p"), StylePreset::none);
  // Values and preset are cleared together with a single signal, so the photo is not redrawn
  // twice.
  EXPECT_EQ(image.count(), 1);
  EXPECT_EQ(global.count(), 1);

  manager.applyEffectToImage("p", EffectType::contrast, 0.5);
  // The hard reset drops the border default too, leaving the preferences empty and new photos
  // neutral.
  manager.resetAllEffectsHard();
  EXPECT_EQ(manager.getImageEffects("p"), ImageEffectsModel());
  EXPECT_TRUE(store.keys().isEmpty());
  // One from the import reset, one from the contrast change, one from the hard reset.
  EXPECT_EQ(global.count(), 3);
}

TEST_F(EffectsManagerTest, ApplyingAPresetSetsAllSixteen) {
  EffectValueMap values;
  // Starts from all defaults so that each type has a value to apply.
  for (EffectType type : kAllEffectTypes) values[type] = EffectTypeExtension::defaultValue(type);
  values[EffectType::exposure] = 250;  // out of range in a hand-edited preset
  values[EffectType::strokeExternal] = 0;
  for (const auto& [type, value] : values) manager.applyEffectToImage("p", type, value);
  const ImageEffectsModel model = manager.getImageEffects("p");
  // Applied values are stored even when they equal the default, unlike seeded ones.
  EXPECT_EQ(model.entries().size(), 16u);
  EXPECT_EQ(model.getEffect(EffectType::exposure), 100);
  // The 0 passed in does not survive: this type reads back as 1, although its range starts at 0.
  EXPECT_EQ(model.getEffect(EffectType::strokeExternal), 1);
}

TEST_F(EffectsManagerTest, AutoEnhanceMergesIntoTheModelAsItIsWhenTheAnalysisEnds) {
  const QString grey = effectstest::writeFlatPicture(dir, "grey.png", QColor(128, 128, 128));
  // A value the analysis will also suggest, to tell replacing from adding: 0.27 is expected, not
  // −0.23.
  manager.applyEffectToImage("p", EffectType::contrast, -0.5);
  QSignalSpy stroke(&manager.getStrokeNotifier("p"), &ChangeCounter::changed);

  auto task = manager.autoEnhanceImage("p", grey, 1);
  // Falls between the start of the task and its end. A model copied at the start and written back
  // later would lose this vignette.
  manager.applyEffectToImage("p", EffectType::vignette, 0.7);  // while the analysis runs
  const std::optional<QString> description = coretest::await(std::move(task));

  ASSERT_TRUE(description);
  EXPECT_EQ(*description, "הבהרת חשיפה • הגברת ניגודיות • חידוד תמונה • הגברת היילייטים • חיזוק צבעים");
  const ImageEffectsModel model = manager.getImageEffects("p");
  EXPECT_EQ(model.getEffect(EffectType::vignette), 0.7);
  EXPECT_NEAR(model.getEffect(EffectType::contrast), 0.27, 1e-9);  // the suggestion replaces the old value
  EXPECT_NEAR(model.getEffect(EffectType::exposure), 4.166, 1e-3);
  // The merged result is written as a whole model, which raises the border counter once; contrast
  // and vignette on their own do not.
  EXPECT_EQ(stroke.count(), 1);
}

TEST_F(EffectsManagerTest, AutoEnhanceOfAnUnreadablePhotoChangesNothing) {
  QSignalSpy global(&manager.effectsNotifier(), &ChangeCounter::changed);
  EXPECT_EQ(coretest::await(manager.autoEnhanceImage("p", dir.filePath("missing.jpg"), 1)), std::nullopt);
  // A failed analysis must stay silent as well, so nothing is redrawn for nothing.
  EXPECT_EQ(global.count(), 0);
  EXPECT_EQ(manager.getImageEffects("p"), ImageEffectsModel());
}

TEST_F(EffectsManagerTest, AutoEnhanceAllCountsThePhotosChanged) {
  // An empty list gets a message of its own instead of a count of 0.
  EXPECT_EQ(coretest::await(manager.autoEnhanceAllImages({}, 1)), "אין תמונות לתיקון");

  const QString grey = effectstest::writeFlatPicture(dir, "grey.png", QColor(128, 128, 128));
  QFile junk(dir.filePath("junk.jpg"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("no picture here");
  junk.close();
  QSignalSpy good(&manager.getImageNotifier("good"), &ChangeCounter::changed);
  QSignalSpy bad(&manager.getImageNotifier("bad"), &ChangeCounter::changed);

  // The unreadable photo comes first, so the run has to carry on after a failure to reach the good
  // one.
  const QString text = coretest::await(manager.autoEnhanceAllImages({photo("bad", junk.fileName()), photo("good", grey)}, 0.5));
  EXPECT_EQ(text, "תוקנו 1 תמונות אוטומטית");
  EXPECT_EQ(good.count(), 1);
  EXPECT_EQ(bad.count(), 0);
  // Strength 0.5 reaches the blend: 0.5 + 0.132 × 0.5.
  EXPECT_NEAR(manager.getImageEffects("good").getEffect(EffectType::saturation), 0.566, 1e-9);
  EXPECT_EQ(manager.getImageEffects("bad"), ImageEffectsModel());
}

// A photo whose file gives no answer (a share that stopped answering): the
// enhancement ends within its limit, changes nothing of that photo and names
// it, and the window's thread asks the file nothing.
TEST_F(EffectsManagerTest, AutoEnhanceOfAPhotoThatDoesNotAnswerEndsWithinTheLimitAndNamesIt) {
  // A manager of its own with a limit of 300 ms, so the wait for the held file stays short.
  EffectsManager bounded(&store, nullptr, std::chrono::milliseconds(300));
  // Dark enough that an analysis would suggest more exposure, so an empty model afterwards shows
  // that no result was merged.
  const QString stuck = effectstest::writeFlatPicture(dir, "held_photo.png", QColor(30, 30, 34));
  const QString grey = effectstest::writeFlatPicture(dir, "grey.png", QColor(128, 128, 128));
  const QString named = fileNameList({stuck});
  const QList<ImageItem> both{photo("held", stuck), photo("grey", grey)};
  struct Case {
    const char* name;
    // Wrapped in a function so that the task starts after the hold is in place; a stored task
    // would already have begun to read the file.
    std::function<QCoro::Task<std::optional<QString>>()> enhance;
    QString told;
  };
  const std::vector<Case> cases{
      {"one photo", [&] { return bounded.autoEnhanceImage("held", stuck, 1); },
       loc::tr("התמונה לא ענתה בזמן ולא תוקנה: {0}", {named})},
      {"all photos",
       [&]() -> QCoro::Task<std::optional<QString>> {
         // Adapts the plain text result to the optional of the other case. The lambda is a
         // coroutine that uses its captures after suspending, so its closure must outlive the run,
         // which the cases list ensures.
         const QString told = co_await bounded.autoEnhanceAllImages(both, 1);
         co_return told;
       },
       loc::tr("תוקנו {0} תמונות אוטומטית", 1) + "\n" + loc::tr("תמונות שלא ענו בזמן ולא תוקנו: {0}", {named})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so both cases meet a held file and start counting from zero.
    testutil::TimedFileHold share("held_photo");
    testutil::WindowThreadStats looks("held_photo");
    EXPECT_EQ(coretest::await(c.enhance()), c.told);
    // Counting ends before the checks, which therefore cover the enhancement alone.
    looks.stop();
    EXPECT_EQ(looks.count(), 0);
    // If the hold had run out by itself, the photo might have answered, and the test would not
    // show that the limit ended the wait.
    EXPECT_FALSE(share.expired());
    EXPECT_EQ(bounded.getImageEffects("held"), ImageEffectsModel());
  }
  // The readable photo was enhanced in the second case, so a held neighbour does not cost it its
  // result.
  EXPECT_NE(bounded.getImageEffects("grey"), ImageEffectsModel());
}
