/*
 * Checks that services obtained from the registry work on shared state. An effect applied through
 * the manager reaches the preference store and the static lookups for the same image id, and
 * presets placed in that store are found by the preset manager. Registration is awaited before the
 * first lookup.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/core/models/image_item.h"
#include "app/core/services/preferences_store.h"
#include "app/features/effects/rendering/effects_applier.h"
#include "app/features/effects/rendering/effects_renderer.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/services/user_presets_manager.h"
#include "app/startup/service_registration.h"
#include "tests/core/core_test_util.h"

TEST(EffectsRegistry, ServicesFindTheStoreAndEachOtherThroughTheRegistry) {
  coretest::CleanState clean;
  QTemporaryDir dir;
  coretest::await(registerServices({dir.filePath("preferences.json")}));
  auto& store = ServiceLocator::get<PreferencesStore>();
  auto& manager = ServiceLocator::get<EffectsManager>();

  manager.applyEffectToImage("seff_key1", EffectType::stroke, 0.5);
  manager.applyEffectToImage("seff_key1", EffectType::exposure, 50);
  EXPECT_EQ(store.getDouble("effects_default_stroke"), 0.5);

  // The cell's view of the same id.
  EXPECT_EQ(EffectsApplier::photoFilterFor("seff_key1").softLightGray, 191);
  ImageItem photo;
  photo.id = "seff_key1";
  photo.editorViewportSize = QSizeF(300, 200);
  EXPECT_DOUBLE_EQ(EffectsApplier::strokeOverlayFor(photo).width, 10);

  // The list goes in before load(), which reads the store; one entry must then appear as one
  // preset.
  store.setString("user_effect_presets_v1", R"([{"id":"1","name":"a","values":{"hue":0.25}}])");
  auto& presets = ServiceLocator::get<UserPresetsManager>();
  presets.load();
  ASSERT_EQ(presets.presets().size(), 1);
  // Equal addresses show that repeated lookups return one instance instead of building a new one.
  EXPECT_EQ(&ServiceLocator::get<EffectsRenderer>(), &ServiceLocator::get<EffectsRenderer>());
}
