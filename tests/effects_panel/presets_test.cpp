// The presets section inside the panel: saving the current values under a
// trimmed name, applying a set to every photo, deleting, and cancelling.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/services/user_presets_manager.h"
#include "app/features/effects/ui/effects_sidebar.h"
#include "app/features/effects/ui/user_presets_panel.h"
#include "app/shared/app_dialog.h"
#include "tests/effects_panel/panel_test_support.h"
#include "tests/support/manual_clock.h"

using namespace paneltest;

namespace {

// Waits for a visible top-level dialog with this object name and returns null when the wait runs
// out, so callers check the result. Visibility matters because a closed dialog can remain among
// the top-level widgets until it is deleted, and the tests open the same dialog more than once.
AppDialog* openDialog(const QString& name) {
  AppDialog* found = nullptr;
  testutil::waitUntil(
      [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          auto* dialog = qobject_cast<AppDialog*>(w);
          if (dialog && dialog->objectName() == name && dialog->isVisible()) found = dialog;
        }
        return found != nullptr;
      });
  return found;
}

// Matches the whole label exactly and returns null when none fits. The label passed in therefore
// has to be in the language the dialog is shown in.
QPushButton* buttonWithText(QWidget* dialog, const QString& text) {
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace

// Runs the presets section inside a real panel. The host widget owns the panel, and the two raw
// pointers are valid until TearDown resets the host. That happens before env goes, so the panel
// can still reach its services while it is being destroyed.
class PresetsTest : public ::testing::Test {
 protected:
  PanelEnv env;
  std::shared_ptr<testutil::ManualClock> clock = testutil::ManualClock::installForApp();
  std::unique_ptr<QWidget> host;
  EffectsSidebar* panel = nullptr;
  UserPresetsPanel* presets = nullptr;

  void SetUp() override {
    host = std::make_unique<QWidget>();
    host->resize(EffectsSidebar::kWidth, 1600);
    EffectsSidebar::Config config;
    panel = new EffectsSidebar(config, host.get());
    panel->setGeometry(0, 0, EffectsSidebar::kWidth, 1600);
    host->show();
    presets = panel->presetsPanel();
    // Clicks are delivered by window position: wait until the panel has slid in.
    testutil::waitUntil([this] { return !panel->isSliding(); });
    // Presets are loaded asynchronously. Starting earlier would let the load overlap with a test's
    // own saving and chip counting.
    ASSERT_TRUE(testutil::waitUntil([&] { return presets->presetsLoaded(); }));
  }
  void TearDown() override {
    host.reset();
    pump(1);
  }

  // Saves through the dialog, typing `name` and pressing Enter.
  void saveAs(const QString& name) {
    // The growth of the list is what shows that a save has finished, which works for a repeated
    // name too. A failed ASSERT in this helper leaves only the helper; the calling test carries
    // on.
    const int before = static_cast<int>(env.presets().presets().size());
    presets->saveButton()->click();
    AppDialog* dialog = openDialog("savePresetDialog");
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>("presetNameField");
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, name);
    QTest::keyClick(field, Qt::Key_Return);
    // A blank name gives no change to wait for, so the events run for a moment instead, giving an
    // unwanted save the chance to show up.
    if (!name.trimmed().isEmpty())
      ASSERT_TRUE(testutil::waitUntil([&] { return env.presets().presets().size() > before; }));
    else
      pump(50);
  }
};

// The two changed effects sit on different photos, exposure on b and hue on a, and one preset has
// to carry both. The other effects are saved as well: saturation was not touched and is expected
// as 0.5.
TEST_F(PresetsTest, SavesAllSixteenValuesUnderTheTrimmedName) {
  const ImageItem a = env.addPhoto("a", {300, 400});
  const ImageItem b = env.addPhoto("b", {300, 400});
  env.effects().applyEffectToImage(b.id, EffectType::exposure, 10);
  env.effects().applyEffectToImage(a.id, EffectType::hue, 0.25);  // no control of its own in the panel
  EXPECT_EQ(presets->emptyText()->isVisible(), true);

  saveAs("  Warm  ");
  const QList<UserPreset> saved = env.presets().presets();
  ASSERT_EQ(saved.size(), 1);
  EXPECT_EQ(saved[0].name, "Warm");
  EXPECT_EQ(saved[0].values.size(), 16u);
  EXPECT_EQ(saved[0].values.at(EffectType::exposure), 10);
  EXPECT_EQ(saved[0].values.at(EffectType::hue), 0.25);
  EXPECT_EQ(saved[0].values.at(EffectType::saturation), 0.5);
  EXPECT_EQ(presets->selectedPresetId(), saved[0].id);
  // The chips are rebuilt after the service has changed, so the count is waited for and not read
  // at once.
  ASSERT_TRUE(testutil::waitUntil([&] { return presets->chips().size() == 1; }));
  EXPECT_FALSE(presets->emptyText()->isVisible());

  // The same name twice gives two chips; the second is selected.
  saveAs("Warm");
  ASSERT_EQ(env.presets().presets().size(), 2);
  EXPECT_NE(env.presets().presets()[1].id, saved[0].id);
  EXPECT_EQ(presets->selectedPresetId(), env.presets().presets()[1].id);
}

TEST_F(PresetsTest, EmptyNamesAndCancelSaveNothing) {
  // Three spaces are trimmed to nothing, so pressing Enter must not create a preset.
  saveAs("   ");
  EXPECT_TRUE(env.presets().presets().isEmpty());

  presets->saveButton()->click();
  AppDialog* dialog = openDialog("savePresetDialog");
  ASSERT_NE(dialog, nullptr);
  QTest::keyClicks(dialog->findChild<QLineEdit*>("presetNameField"), "Kept out");
  buttonWithText(dialog, QString::fromUtf8("ביטול"))->click();
  pump(50);
  EXPECT_TRUE(env.presets().presets().isEmpty());
  EXPECT_FALSE(presets->selectedPresetId().has_value());
}

TEST_F(PresetsTest, ApplyingSetsEveryValueOnEveryPhoto) {
  const ImageItem a = env.addPhoto("a", {300, 400});
  const ImageItem b = env.addPhoto("b", {300, 400});
  EffectValueMap values;
  // Starts from the defaults so that the preset has an entry for each effect. The loop at the end
  // can then compare whole photos, including the effects that the look leaves alone.
  for (EffectType effect : kAllEffectTypes) values[effect] = EffectTypeExtension::defaultValue(effect);
  values[EffectType::exposure] = 12;
  values[EffectType::blur] = 0.4;
  values[EffectType::vignette] = 0.3;
  values[EffectType::brightness] = 0.55;
  env.presets().addPreset("Look", values);
  ASSERT_TRUE(testutil::waitUntil([&] { return presets->chips().size() == 1; }));

  QWidget* chip = presets->chips()[0];
  // Aims at the lower left of the chip. The upper right corner is where the deletion test clicks
  // to remove a preset.
  QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(10, chip->height() - 8));
  // Carries the manual clock over the panel's effect delay, so that a postponed apply has run
  // before the models are read.
  clock->advance(EffectsSidebar::kEffectDelayMs);
  for (const ImageItem& photo : {a, b}) {
    const ImageEffectsModel model = env.effects().getImageEffects(photo.id);
    for (EffectType effect : kAllEffectTypes) EXPECT_EQ(model.getEffect(effect), values[effect]);
  }
  EXPECT_EQ(presets->selectedPresetId(), env.presets().presets()[0].id);
}

// The second preset is selected and the first one deleted, so the selection has to survive the
// removal of another chip. Cancelling comes first and must leave both presets in place.
TEST_F(PresetsTest, DeletingAfterConfirmationClearsOnlyItsOwnSelection) {
  const UserPreset first = env.presets().addPreset("One", {{EffectType::exposure, 5}});
  const UserPreset second = env.presets().addPreset("Two", {{EffectType::exposure, 9}});
  ASSERT_TRUE(testutil::waitUntil([&] { return presets->chips().size() == 2; }));
  presets->applyPreset(second);

  // Looks the chip up again on each call, since the chips change after a deletion. The click lands
  // 8 pixels in from the top right corner, which opens the confirmation dialog.
  auto deleteChip = [&](int index, bool confirm) {
    QWidget* chip = presets->chips()[index];
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(chip->width() - 8, 8));
    AppDialog* dialog = openDialog("deletePresetDialog");
    ASSERT_NE(dialog, nullptr);
    if (confirm) {
      dialog->findChild<QPushButton*>("deletePresetButton")->click();
    } else {
      buttonWithText(dialog, QString::fromUtf8("ביטול"))->click();
    }
    pump(50);
  };

  deleteChip(0, false);
  EXPECT_EQ(env.presets().presets().size(), 2);
  deleteChip(0, true);
  ASSERT_EQ(env.presets().presets().size(), 1);
  EXPECT_EQ(env.presets().presets()[0].id, second.id);
  EXPECT_EQ(presets->selectedPresetId(), second.id);
  // With "One" gone, index 0 now means "Two", the selected preset, so this deletion has to clear
  // the selection as well.
  deleteChip(0, true);
  EXPECT_TRUE(env.presets().presets().isEmpty());
  EXPECT_FALSE(presets->selectedPresetId().has_value());
  EXPECT_TRUE(testutil::waitUntil([&] { return presets->emptyText()->isVisible(); }));
  Q_UNUSED(first);
}
