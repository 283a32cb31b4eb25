// The effects panel: one photo versus all photos, each control's effect and
// amount after the pause, resets, crop lock, frame rows, closing, and
// automatic enhancement (also of a starred item's own picture).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include "app/core/localization/app_locale.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/features/effects/services/auto_enhance_service.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/services/user_presets_manager.h"
#include "app/features/effects/ui/effect_slider.h"
#include "app/features/effects/ui/effects_sidebar.h"
#include "app/features/effects/ui/global_position_section.h"
#include "app/features/effects/ui/position_pad.h"
#include "app/features/effects/ui/stroke_effect_slider.h"
#include "app/features/effects/ui/wb_slider_row.h"
#include "app/features/effects/ui/wb_sliders.h"
#include "app/shared/elided_label.h"
#include "app/shared/grayscale_toggle.h"
#include "app/shared/toggle_switch.h"
#include "app/shared/value_slider.h"
#include "tests/effects_panel/panel_test_support.h"
#include "tests/support/app_window.h"
#include "tests/support/manual_clock.h"
#include "tests/support/timed_file_hold.h"

using namespace paneltest;

namespace {

// Clicks `slider` near `value`; answers the value the click reports.
double clickAt(ValueSlider* slider, double value) {
  // Rounding to a whole pixel moves the click slightly off the wanted value, so callers compare
  // with the returned value, not with the one they asked for.
  const int x = static_cast<int>(std::lround(slider->xForValue(value)));
  // Asked before the click, while the slider is still laid out as it was when x was worked out.
  const double reported = slider->valueAtX(x);
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(x, slider->height() / 2));
  return reported;
}

// Reads the stored state, not the panel. For a photo without a value of its own the answer can be
// a default that was seeded by an earlier change.
double effectOf(const ImageItem& photo, EffectType effect) {
  return ServiceLocator::get<EffectsManager>().getImageEffects(photo.id).getEffect(effect);
}

}  // namespace

// The panel gets real services from env and a clock the test moves by hand. Its callbacks only
// count, so a test can tell a value that was stored from a host that was told.
class PanelTest : public ::testing::Test {
 protected:
  PanelEnv env;
  // The pauses before values land pass when the test says so.
  std::shared_ptr<testutil::ManualClock> clock = testutil::ManualClock::installForApp();
  int closes = 0;
  int changes = 0;
  int fullscreens = 0;
  std::unique_ptr<QWidget> host;
  EffectsSidebar* panel = nullptr;

  // Without an id the panel works on all photos, with one on that photo or starred item.
  // onOpenFullscreen stays unset unless a test needs it.
  EffectsSidebar::Config config(std::optional<QString> id = std::nullopt) {
    EffectsSidebar::Config c;
    c.visible = true;
    c.selectedImageId = id;
    c.onClose = [this] { ++closes; };
    c.onEffectsChanged = [this] { ++changes; };
    return c;
  }

  // The default height gives the list room for its controls; the layout test passes 700 to make it
  // scroll. The host owns the panel, so panel is valid only until host is reset or replaced.
  EffectsSidebar* open(EffectsSidebar::Config c, int height = 1800) {
    host = std::make_unique<QWidget>();
    host->resize(EffectsSidebar::kWidth, height);
    panel = new EffectsSidebar(std::move(c), host.get());
    panel->setGeometry(0, 0, EffectsSidebar::kWidth, height);
    host->show();
    // Clicks are delivered by window position: wait until the panel has slid in.
    testutil::waitUntil([this] { return !panel->isSliding(); });
    return panel;
  }

  void TearDown() override {
    // Deletes the panel with its host while env and the clock still exist, since members are
    // destroyed only after TearDown.
    host.reset();
    pump(1);
  }

  // Lets the pause before every pending per-effect apply pass.
  void settle() { clock->advance(EffectsSidebar::kEffectDelayMs); }
};

TEST_F(PanelTest, AllPhotosShowsTheFirstChangedValueAndMovesEveryPhoto) {
  const ImageItem a = env.addPhoto("a", {300, 400});
  const ImageItem b = env.addPhoto("b", {300, 400});
  // Only the second photo is changed. The panel must show 20, the first value that differs from
  // the default, and not the 0 of the first photo.
  env.effects().applyEffectToImage(b.id, EffectType::exposure, 20);
  open(config());
  EffectSlider* exposure = panel->effectSlider(EffectType::exposure);
  EXPECT_EQ(exposure->value(), 20);

  const double sent = clickAt(exposure->slider(), 5);
  // Nothing lands before the pause.
  EXPECT_TRUE(panel->hasPendingEffect(EffectType::exposure));
  EXPECT_EQ(effectOf(a, EffectType::exposure), 0);
  EXPECT_EQ(effectOf(b, EffectType::exposure), 20);
  settle();
  // Compared exactly: the photos must get the very number the slider reported, with no second
  // rounding on the way.
  EXPECT_EQ(effectOf(a, EffectType::exposure), sent);
  EXPECT_EQ(effectOf(b, EffectType::exposure), sent);
  // The click may miss 5 by part of a pixel's worth, but not by more than 1.
  EXPECT_NEAR(sent, 5, 1.0);
  EXPECT_EQ(exposure->value(), sent);  // rebuilt after the apply
  EXPECT_EQ(changes, 0);               // EffectsManager tells the host itself
}

TEST_F(PanelTest, EachControlChangesItsOwnEffectOfTheSelectedPhotoOnly) {
  const ImageItem photo = env.addPhoto("p", {300, 400});
  const ImageItem other = env.addPhoto("o", {300, 400});
  open(config(photo.id));

  struct Case {
    const char* what;
    EffectType effect;
    // Works the control and returns what should be stored, so the loop can treat sliders, the
    // switch and the swatches alike.
    std::function<double()> act;  // answers the value that should land
  };
  const QList<Case> cases = {
      {"temperature", EffectType::temperature, [&] { return clickAt(panel->wbSliders()->temperatureRow()->slider(), 0.5); }},
      {"tint", EffectType::wbTint, [&] { return clickAt(panel->wbSliders()->tintRow()->slider(), -0.3); }},
      {"exposure", EffectType::exposure, [&] { return clickAt(panel->effectSlider(EffectType::exposure)->slider(), 40); }},
      {"contrast", EffectType::contrast, [&] { return clickAt(panel->effectSlider(EffectType::contrast)->slider(), 0.3); }},
      {"shadow", EffectType::shadow, [&] { return clickAt(panel->effectSlider(EffectType::shadow)->slider(), -0.4); }},
      {"highlight", EffectType::highlight, [&] { return clickAt(panel->effectSlider(EffectType::highlight)->slider(), 0.6); }},
      {"sharpness", EffectType::sharpness, [&] { return clickAt(panel->effectSlider(EffectType::sharpness)->slider(), 0.3); }},
      {"saturation", EffectType::saturation, [&] { return clickAt(panel->saturationRow()->slider(), 0.8); }},
      {"black and white", EffectType::grayscale,
       [&] {
         QTest::mouseClick(panel->grayscaleToggle()->toggle(), Qt::LeftButton);
         // The effects are all stored as doubles, so on is 1 and, further down, off is 0.
         return 1.0;
       }},
      {"red border", EffectType::strokeColor,
       [&] {
         panel->swatches()[2]->click();
         // A double holds any 32-bit whole number exactly, so a colour survives being stored as an
         // effect value.
         return static_cast<double>(0xFFFF3B30u);
       }},
      {"border width", EffectType::stroke,
       [&] { return clickAt(panel->strokeSlider()->effectSlider()->slider(), 0.25); }},
  };
  // The cases share one panel and run in order, so earlier values stay set. Each is settled before
  // the next begins, which also shows that a control works after the panel has taken in the
  // previous change.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double expected = c.act();
    settle();
    EXPECT_NEAR(effectOf(photo, c.effect), expected, 1e-9);
    // Sharpness and border width also become the defaults new photos are
    // seeded with, so the other photo reads them; every other effect stays.
    if (c.effect != EffectType::sharpness && c.effect != EffectType::stroke) {
      // Compared with the effect's default instead of zero, because the two differ for effects
      // such as saturation, where it is 0.5.
      EXPECT_EQ(effectOf(other, c.effect), EffectTypeExtension::defaultValue(c.effect));
    }
  }
  // The shown values follow, the swatch and the switch included.
  EXPECT_TRUE(panel->grayscaleToggle()->value());
  // The swatch chosen above carries the mark and the first one, which is marked when no colour is
  // set, has lost it.
  EXPECT_TRUE(panel->swatches()[2]->property("current").toBool());
  EXPECT_FALSE(panel->swatches()[0]->property("current").toBool());
  EXPECT_NEAR(panel->effectSlider(EffectType::exposure)->value(), effectOf(photo, EffectType::exposure), 1e-9);
  // The black-and-white switch turns off with 0.
  QTest::mouseClick(panel->grayscaleToggle()->toggle(), Qt::LeftButton);
  settle();
  EXPECT_EQ(effectOf(photo, EffectType::grayscale), 0.0);
}

TEST_F(PanelTest, ABurstLandsOnceWithTheLastValueAndOtherEffectsStillLand) {
  const ImageItem photo = env.addPhoto("p", {300, 400});
  open(config(photo.id));
  int notifications = 0;
  // Counts what the service announces, which is separate from the panel's own onEffectsChanged.
  QObject::connect(&env.effects().effectsNotifier(), &ChangeCounter::changed, [&] { ++notifications; });
  panel->handleEffectChanged(EffectType::contrast, 0.1);
  panel->handleEffectChanged(EffectType::contrast, 0.2);
  // Each call replaces the value still waiting for the same effect, so 0.1 and 0.2 are never
  // stored. Shadow waits on its own and does not push contrast out.
  panel->handleEffectChanged(EffectType::contrast, 0.3);
  panel->handleEffectChanged(EffectType::shadow, -0.5);
  settle();
  EXPECT_EQ(effectOf(photo, EffectType::contrast), 0.3);
  EXPECT_EQ(effectOf(photo, EffectType::shadow), -0.5);
  // One announcement per effect, not one for each of the four calls.
  EXPECT_EQ(notifications, 2);
}

TEST_F(PanelTest, BorderWidthLandsAtOnceForOnePhotoAndAfterThePauseForAll) {
  const ImageItem a = env.addPhoto("a", {300, 400});
  const ImageItem b = env.addPhoto("b", {300, 400});
  open(config(a.id));
  // Gives the second photo its own width first. A border width also becomes the default for photos
  // without one, so otherwise the next change would show up here as well.
  env.effects().applyEffectToImage(b.id, EffectType::stroke, 0.1);
  panel->handleStrokeChanged(0.4);
  // Read without moving the clock: for one photo the width is stored during the call itself.
  EXPECT_EQ(effectOf(a, EffectType::stroke), 0.4);
  EXPECT_EQ(effectOf(b, EffectType::stroke), 0.1);

  panel->setConfig(config());
  panel->handleStrokeChanged(0.6);
  EXPECT_TRUE(panel->isStrokeApplyPending());
  EXPECT_EQ(effectOf(b, EffectType::stroke), 0.1);
  // The border's wait for all photos ends within the same pause as the other effects.
  settle();
  EXPECT_EQ(effectOf(a, EffectType::stroke), 0.6);
  EXPECT_EQ(effectOf(b, EffectType::stroke), 0.6);

  // The end of a drag lands at once and tells the host.
  panel->handleStrokeChanged(0.8);
  // Ending the drag stores the waiting 0.8 without the clock moving, and leaves nothing pending
  // that could apply it a second time.
  panel->handleStrokeDragEnd();
  EXPECT_FALSE(panel->isStrokeApplyPending());
  EXPECT_EQ(effectOf(b, EffectType::stroke), 0.8);
  // The two earlier changes did not call the host; only the end of the drag did.
  EXPECT_EQ(changes, 1);
}

TEST_F(PanelTest, EmptyListShowsDefaultsAndDisablesWhatNeedsPhotos) {
  open(config());
  for (EffectType effect : {EffectType::exposure, EffectType::contrast, EffectType::sharpness})
    EXPECT_EQ(panel->effectSlider(effect)->value(), 0);
  // The neutral saturation is 0.5, so showing 0 for a missing photo would look like a picture
  // without colour.
  EXPECT_EQ(panel->saturationRow()->value(), 0.5);
  EXPECT_TRUE(panel->swatches()[0]->property("current").toBool());
  EXPECT_FALSE(panel->cropLockSwitch()->isChecked());
  EXPECT_FALSE(panel->enhanceButton()->isEnabled());
  EXPECT_FALSE(panel->resetAllButton()->isEnabled());
  // The strength starts at 75%.
  EXPECT_EQ(panel->strengthText()->text(), "75%");
  // Releasing the strength slider does nothing.
  clickAt(panel->strengthSlider(), 0.5);
  EXPECT_FALSE(panel->isEnhancing());
  // The text follows the strength slider even though its release starts no enhancement.
  EXPECT_EQ(panel->strengthText()->text(), "50%");
  // An all-photos border apply with no photos is skipped.
  panel->handleStrokeChanged(0.5);
  settle();
  // The host must not be told about a change that reached no photo.
  EXPECT_EQ(changes, 0);
}

TEST_F(PanelTest, ResetAllForAllPhotosForgetsTheDefaultsButNotForOnePhoto) {
  const ImageItem a = env.addPhoto("a", {300, 400});
  const ImageItem b = env.addPhoto("b", {300, 400});
  env.effects().applyEffectToImage(a.id, EffectType::sharpness, 0.5);  // also the default for new photos
  env.effects().applyEffectToImage(b.id, EffectType::exposure, 30);
  open(config(a.id));
  ASSERT_TRUE(panel->resetAllButton()->isEnabled());
  panel->resetAllButton()->click();
  // The entries are removed, not overwritten with default values.
  EXPECT_EQ(env.effects().getImageEffects(a.id).entries().size(), 0u);
  EXPECT_EQ(effectOf(b, EffectType::exposure), 30);
  // No photo has the id "new", so the answer comes from the default left by the sharpness change.
  // Resetting one photo must keep it.
  EXPECT_EQ(env.effects().getImageEffects("new").getEffect(EffectType::sharpness), 0.5);
  EXPECT_EQ(changes, 1);

  panel->setConfig(config());
  ASSERT_TRUE(panel->resetAllButton()->isEnabled());
  panel->resetAllButton()->click();
  EXPECT_EQ(effectOf(b, EffectType::exposure), 0);
  // The all-photos reset clears that default too; if it stayed, photos added later would still
  // come in sharpened.
  EXPECT_EQ(env.effects().getImageEffects("new").getEffect(EffectType::sharpness), 0);
  // With nothing left to reset, the button turns itself off.
  EXPECT_FALSE(panel->resetAllButton()->isEnabled());
  EXPECT_EQ(changes, 2);
}

TEST_F(PanelTest, CropLockFollowsTheModeAndAStarredIdChangesNoPhoto) {
  const ImageItem a = env.addPhoto("a", {300, 400});
  const ImageItem b = env.addPhoto("b", {300, 400});
  // The second photo is selected on purpose: a panel that always used the first photo would pass
  // with one picture but not here.
  open(config(b.id));
  EXPECT_FALSE(panel->cropLockSwitch()->isChecked());
  QTest::mouseClick(panel->cropLockSwitch(), Qt::LeftButton);
  EXPECT_TRUE(env.images().getImageById(b.id)->cropLocked);
  EXPECT_FALSE(env.images().getImageById(a.id)->cropLocked);
  EXPECT_TRUE(panel->cropLockSwitch()->isChecked());
  EXPECT_EQ(changes, 1);

  // A starred item shows the first photo's flag and changes nobody.
  panel->setConfig(config(QStringLiteral("seff_1")));
  EXPECT_FALSE(panel->cropLockSwitch()->isChecked());
  QTest::mouseClick(panel->cropLockSwitch(), Qt::LeftButton);
  // The first photo only lends its flag for display, so a click in this mode must not write to it.
  EXPECT_FALSE(env.images().getImageById(a.id)->cropLocked);
  EXPECT_TRUE(env.images().getImageById(b.id)->cropLocked);

  panel->setConfig(config());
  // In all-photos mode the switch still shows the first photo's unlocked state, so the click means
  // lock. Every photo gets that one value; the second, already locked, must not flip to unlocked.
  QTest::mouseClick(panel->cropLockSwitch(), Qt::LeftButton);
  EXPECT_TRUE(env.images().getImageById(a.id)->cropLocked);
  EXPECT_TRUE(env.images().getImageById(b.id)->cropLocked);
  // The service's own default changes only together with all photos.
  EXPECT_TRUE(env.images().cropLockDefault());
}

TEST_F(PanelTest, FrameRowsOpenOnlyWithAFramePictureAndWriteEveryFrame) {
  open(config());
  EXPECT_TRUE(panel->noFrameText()->isVisible());
  // Without a frame picture the header does not open, so the rows cannot be reached.
  QTest::mouseClick(panel->frameHeader(), Qt::LeftButton);
  EXPECT_FALSE(panel->frameEffectsExpanded());
  for (WbSliderRow* row : panel->frameRows()) EXPECT_FALSE(row->isVisible());

  const QString framePath = env.file("frame.png");
  testPicture({60, 80}, Qt::white).save(framePath);
  // Setting the frame is asynchronous; the test waits for the result, since the rebuild below has
  // to find the frame in place.
  ASSERT_TRUE(coretest::await(env.frames().setFrameFileForType(FrameType::Portrait, framePath)).isSuccess());
  panel->rebuild();
  EXPECT_FALSE(panel->noFrameText()->isVisible());
  QTest::mouseClick(panel->frameHeader(), Qt::LeftButton);
  ASSERT_TRUE(panel->frameEffectsExpanded());
  for (WbSliderRow* row : panel->frameRows()) EXPECT_TRUE(row->isVisible());
  const double sent = clickAt(panel->frameRows()[0]->slider(), 0.26);
  // Written at once, to every frame kind.
  EXPECT_EQ(env.frames().getFrameBrightness(FrameType::Portrait), sent);
  // Only a portrait frame was set, yet the landscape value changes as well.
  EXPECT_EQ(env.frames().getFrameBrightness(FrameType::Landscape), sent);
  EXPECT_EQ(panel->frameRows()[0]->valueLabel()->text(), EffectsSidebar::frameValueText(sent));

  // The value is scaled by 100 and rounded, with a plus sign above zero: 0.256 is 25.6 and reads
  // +26. There is no percent sign, and zero has no sign.
  EXPECT_EQ(EffectsSidebar::frameValueText(0.256), "+26");
  EXPECT_EQ(EffectsSidebar::frameValueText(-0.5), "-50");
  EXPECT_EQ(EffectsSidebar::frameValueText(0), "0");
}

TEST_F(PanelTest, ModesTitlesAndTheFullScreenButton) {
  const ImageItem a = env.addPhoto("a", {300, 400});
  auto c = config();
  c.onOpenFullscreen = [this] { ++fullscreens; };
  open(c);
  EXPECT_EQ(panel->title()->text(), QString::fromUtf8("אפקטים"));
  // The callback is set, but the button also needs a single selected photo; with all photos there
  // is nothing to open.
  EXPECT_FALSE(panel->fullscreenButton()->isVisible());
  EXPECT_TRUE(panel->positionSection()->isVisible());
  c.selectedImageId = a.id;
  panel->setConfig(c);
  EXPECT_EQ(panel->title()->text(), QString::fromUtf8("אפקטים לתמונה בודדת"));
  ASSERT_TRUE(panel->fullscreenButton()->isVisible());
  // The position pad is offered for all photos only.
  EXPECT_FALSE(panel->positionSection()->isVisible());
  panel->fullscreenButton()->click();
  EXPECT_EQ(fullscreens, 1);
  panel->headerCloseButton()->click();
  panel->footerCloseButton()->click();
  // Both buttons end in the same onClose; the callback here just counts, so the panel stays open
  // between the two clicks.
  EXPECT_EQ(closes, 2);
}

TEST_F(PanelTest, EverythingFitsTheColumnInBothLanguages) {
  // The program's font, style and style sheet, as the root sets them for the whole application.
  { testutil::AppWindow root(false); }
  const ImageItem photo = env.addPhoto("a", {300, 400});
  // The preset and the frame picture fill parts of the panel that would otherwise be empty, so
  // their widths are measured too.
  env.presets().addPreset("Vivid and warm", {{EffectType::saturation, 0.8}});
  const QString frame = env.file("frame.png");
  testPicture({60, 80}, Qt::white).save(frame);
  coretest::await(env.frames().setFrameFileForType(FrameType::Portrait, frame));
  for (const bool english : {false, true}) {
    AppLocale::setEnglish(english);
    // The two modes show different sections and titles, so each is measured in each language.
    for (const std::optional<QString>& id : {std::optional<QString>(), std::optional<QString>(photo.id)}) {
      SCOPED_TRACE(std::string(english ? "en " : "he ") + (id ? "one photo" : "all photos"));
      open(config(id), 700);  // the column of a 1280 x 800 window: the list scrolls
      // Collapsed rows are skipped by the check below, so they are opened first.
      panel->setFrameEffectsExpanded(true);
      auto* scroll = panel->findChild<QScrollArea*>();
      ASSERT_NE(scroll, nullptr);
      // Forces the waiting layout to run now; otherwise the positions read below could be from
      // before the rows opened.
      scroll->widget()->layout()->activate();
      QWidget* viewport = scroll->viewport();
      EXPECT_LE(scroll->widget()->width(), viewport->width());
      // No control reaches past the column's edges.
      for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
        // Asks whether the widget would show inside the list, whatever the state of the windows
        // above it. Hidden widgets may hold stale positions and are left out.
        if (!w->isVisibleTo(scroll->widget())) continue;
        const QRect box(w->mapTo(viewport, QPoint(0, 0)), w->size());
        EXPECT_GE(box.left(), 0) << w->metaObject()->className() << " " << w->objectName().toStdString();
        // QRect::right() is the last column inside, so in a viewport 300 wide the limit is 299.
        EXPECT_LE(box.right(), viewport->width() - 1) << w->metaObject()->className() << " " << w->objectName().toStdString();
      }
      // Removes the panel before the language changes, so each pass builds its texts anew.
      host.reset();
    }
  }
  // The language is shared by the whole program, so it is put back for the tests that follow.
  AppLocale::setEnglish(false);
}

TEST_F(PanelTest, ResetKeyRecentresThePadWithoutMovingPhotos) {
  const ImageItem tall = env.addPhoto("tall", {100, 200}, Qt::red, {100, 150});
  auto c = config();
  open(c);
  // The picture is 200 high where 150 are wanted, which leaves 50 over, 25 on each side. Position
  // 1 moves it by that whole half, hence the -25 below.
  panel->positionSection()->onGlobalPositionChanged(0, 1);
  // The position section has its own delay, separate from the one settle() passes.
  clock->advance(GlobalPositionSection::kApplyDelayMs);
  ASSERT_EQ(changes, 1);
  EXPECT_EQ(env.images().getImageById(tall.id)->imageOffset, QPointF(0, -25));
  // The host asks for the reset through the config, by passing another key.
  c.positionResetKey = 1;
  panel->setConfig(c);
  EXPECT_EQ(panel->positionSection()->pad()->position(), QPointF(0, 0));
  // Waits out the delay once more: had the recentring queued an apply, the offset would now be
  // back at 0.
  clock->advance(GlobalPositionSection::kApplyDelayMs);
  EXPECT_EQ(env.images().getImageById(tall.id)->imageOffset, QPointF(0, -25));
}

TEST_F(PanelTest, ClosingDropsBorderAndPositionAppliesButPendingEffectsStillLand) {
  const ImageItem a = env.addPhoto("a", {100, 200}, Qt::red, {100, 150});
  auto c = config();
  open(c);
  // Three changes are left waiting when the panel closes, one of each kind, to show which of them
  // survive.
  panel->handleStrokeChanged(0.7);
  panel->positionSection()->onGlobalPositionChanged(0, 1);
  panel->handleEffectChanged(EffectType::exposure, 15);
  c.visible = false;
  panel->setConfig(c);
  EXPECT_TRUE(panel->isHidden());
  settle();
  // The border width and the position are dropped when the panel closes, so neither arrives after
  // the pause.
  EXPECT_EQ(effectOf(a, EffectType::stroke), 0.0);
  EXPECT_EQ(env.images().getImageById(a.id)->imageOffset, QPointF());
  // The exposure change arrives all the same: an effect already sent does not depend on the panel
  // staying visible.
  EXPECT_EQ(effectOf(a, EffectType::exposure), 15);

  // Turned on again, it slides in over 300 ms.
  c.visible = true;
  panel->setConfig(c);
  EXPECT_FALSE(panel->isHidden());
  EXPECT_TRUE(panel->isSliding());
  // An offset of 0 means fully in place, so right after the start the panel must still be mostly
  // outside.
  EXPECT_GT(panel->slideOffset(), 0.5);
  // The slide is waited for instead of being moved along with the clock that drives the pauses.
  ASSERT_TRUE(testutil::waitUntil([&] { return !panel->isSliding(); }));
  EXPECT_EQ(panel->slideOffset(), 0.0);

  // Deleted with a value pending: the value lands, nothing calls the panel.
  panel->handleEffectChanged(EffectType::contrast, -0.4);
  // Deletes the panel while the contrast change is waiting, so whatever runs after the pause must
  // not touch it.
  host.reset();
  settle();
  EXPECT_EQ(effectOf(a, EffectType::contrast), -0.4);
}

TEST_F(PanelTest, ValuesPendingForOnePhotoLandOnItAfterTheHostSelectsAnother) {
  const ImageItem a = env.addPhoto("a", {300, 400});
  const ImageItem b = env.addPhoto("b", {300, 400});
  open(config(a.id));
  panel->handleEffectChanged(EffectType::exposure, 25);
  // The change belongs to the photo that was selected when it was made. Looking the selection up
  // after the pause would put 25 on the wrong photo.
  panel->setConfig(config(b.id));
  settle();
  EXPECT_EQ(effectOf(a, EffectType::exposure), 25);
  EXPECT_EQ(effectOf(b, EffectType::exposure), 0);
}

// Adds nothing to the fixture; it gives the enhancement tests a group of their own.
class EnhanceTest : public PanelTest {};

TEST_F(EnhanceTest, OnePhotoIsAnalysedAndStrengthReleaseEnhancesAgain) {
  // Nearly black, so any sensible correction has to raise the exposure, which is all the test asks
  // of the analysis.
  const ImageItem dark = env.addPhoto("dark", {200, 260}, QColor(30, 30, 34));
  open(config(dark.id));
  // Releasing the strength slider before any enhancement does nothing.
  clickAt(panel->strengthSlider(), 0.9);
  EXPECT_FALSE(panel->isEnhancing());

  ASSERT_TRUE(panel->enhanceButton()->isEnabled());
  // The analysis waits on the photo's file, held as on a share, so the test sees it running.
  testutil::TimedFileHold held("dark.png");
  panel->enhanceButton()->click();
  testutil::pump(30);
  EXPECT_TRUE(panel->isEnhancing());
  EXPECT_FALSE(panel->enhanceButton()->isEnabled());
  held.release();
  // If the hold had run out by itself, the checks above would not have been made against a blocked
  // file.
  EXPECT_FALSE(held.expired());
  // Waits for both the end of the run and the call to the host, so the order in which they come
  // does not matter.
  ASSERT_TRUE(testutil::waitUntil([&] { return !panel->isEnhancing() && changes == 1; }));
  EXPECT_TRUE(panel->enhanceButton()->isEnabled());
  EXPECT_GT(effectOf(dark, EffectType::exposure), 0);
  ASSERT_TRUE(panel->enhanceMessage().has_value());
  EXPECT_TRUE(panel->enhanceMessageLabel()->isVisible());
  EXPECT_TRUE(panel->hasEnhanced());
  EXPECT_EQ(changes, 1);

  // After an enhancement each new strength enhances again on release, once
  // the panel has laid out what the enhancement showed, as for an operator.
  testutil::pump(50);
  clickAt(panel->strengthSlider(), 0.3);
  // The second change shows that releasing the strength slider ran the enhancement again, with no
  // click on the button.
  ASSERT_TRUE(testutil::waitUntil([&] { return !panel->isEnhancing() && changes == 2; }));
  EXPECT_EQ(changes, 2);
  // The message goes after its time.
  clock->advance(EffectsSidebar::kEnhanceMessageMs);
  EXPECT_FALSE(panel->enhanceMessage().has_value());
  EXPECT_FALSE(panel->enhanceMessageLabel()->isVisible());

  // Another photo selected: no enhancement on release until the next one.
  const ImageItem other = env.addPhoto("other", {200, 260}, QColor(30, 30, 34));
  panel->setConfig(config(other.id));
  // Having been enhanced goes with the selected photo, so a strength release cannot change a photo
  // nobody asked to enhance.
  EXPECT_FALSE(panel->hasEnhanced());
  clickAt(panel->strengthSlider(), 0.6);
  EXPECT_FALSE(panel->isEnhancing());
}

TEST_F(EnhanceTest, AStarredItemIsAnalysedFromItsOwnPicture) {
  // The photo list holds a bright photo; the starred item's picture is dark.
  const ImageItem bright = env.addPhoto("bright", {200, 260}, QColor(240, 240, 235));
  const QString starred = env.file("starred.png");
  testPicture({200, 260}, QColor(30, 30, 34)).save(starred);
  auto c = config(QStringLiteral("seff_key1"));
  c.selectedPicturePath = starred;
  open(c);
  panel->enhanceButton()->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return !panel->isEnhancing(); }));
  // The result is stored under the starred item's id, although no photo in the list has it.
  EXPECT_GT(env.effects().getImageEffects("seff_key1").getEffect(EffectType::exposure), 0);
  EXPECT_FALSE(env.effects().imageHasEffects(bright.id));

  // With an empty photo list the item's own picture is still analysed.
  env.images().removeImage(bright.id);
  // Clears the first result as well, so the exposure found at the end can only come from the
  // second run.
  env.effects().resetAllEffectsHard();
  panel->rebuild();
  // An empty list alone disables the button; a picture path in the config is enough to keep it
  // available.
  ASSERT_TRUE(panel->enhanceButton()->isEnabled());
  panel->enhanceButton()->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return !panel->isEnhancing(); }));
  EXPECT_GT(env.effects().getImageEffects("seff_key1").getEffect(EffectType::exposure), 0);
}

TEST_F(EnhanceTest, AllPhotosAreAnalysedAndAFailureIsShown) {
  const ImageItem a = env.addPhoto("a", {200, 260}, QColor(30, 30, 34));
  const ImageItem b = env.addPhoto("b", {200, 260}, QColor(30, 30, 34));
  open(config());
  panel->enhanceButton()->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return !panel->isEnhancing(); }));
  EXPECT_GT(effectOf(a, EffectType::exposure), 0);
  EXPECT_GT(effectOf(b, EffectType::exposure), 0);
  // The text carries the number of corrected photos, 2 here.
  EXPECT_EQ(panel->enhanceMessage(), QString::fromUtf8("תוקנו 2 תמונות אוטומטית"));

  // A picture that cannot be read: the failure text, values unchanged.
  auto c = config(QStringLiteral("seff_broken"));
  // The path points to a file that was never written, so reading it must fail.
  c.selectedPicturePath = env.file("missing.png");
  panel->setConfig(c);
  panel->enhanceButton()->click();
  // A failed run has to end as well; otherwise the panel would stay busy.
  ASSERT_TRUE(testutil::waitUntil([&] { return !panel->isEnhancing(); }));
  EXPECT_EQ(panel->enhanceMessage(), QString::fromUtf8("לא ניתן לנתח את התמונה"));
  // No entry may be left behind for the item, not even one holding default values.
  EXPECT_FALSE(env.effects().imageHasEffects("seff_broken"));
}
