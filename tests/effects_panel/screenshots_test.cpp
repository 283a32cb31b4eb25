// Pictures of the effects panel in Hebrew and English and of the full-screen
// editor, saved under <build>/screenshots for a person to look at.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QToolButton>

#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/features/editor/fullscreen_image_editor.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/services/user_presets_manager.h"
#include "app/features/effects/ui/effects_sidebar.h"
#include "app/features/effects/ui/mini_effect_slider.h"
#include "app/features/framed_photo/interactive_framed_image.h"
#include "app/startup/vexilo_pro_app.h"
#include "tests/effects_panel/panel_test_support.h"

using namespace paneltest;

namespace {

// A page of the root component with the panel at its right edge.
EffectsSidebar* showPanel(AppWindow& app, EffectsSidebar::Config config) {
  // The stretch takes the spare width and pushes the panel to the right edge. The panel is a child
  // of the page, so the returned pointer is good only while the page exists.
  auto* page = new QWidget();
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  auto* panel = new EffectsSidebar(std::move(config), page);
  row->addWidget(panel);
  app.root->push(page);
  return panel;
}

// Overwrites first with the stored photo, because the callers need its id. The photos are added
// before the effects, which are set by id, and their values are chosen to make the controls and
// presets visibly differ from an untouched panel.
void prepareScene(PanelEnv& env, ImageItem& first) {
  first = env.addPhoto("beach", {300, 400}, QColor(40, 120, 200));
  const ImageItem second = env.addPhoto("forest", {400, 300}, QColor(40, 150, 80));
  env.effects().applyEffectToImage(first.id, EffectType::exposure, 12.5);
  env.effects().applyEffectToImage(first.id, EffectType::contrast, 0.2);
  env.effects().applyEffectToImage(first.id, EffectType::temperature, 0.3);
  env.effects().applyEffectToImage(second.id, EffectType::strokeColor, 0xFFFF3B30u);
  env.effects().applyEffectToImage(second.id, EffectType::stroke, 0.3);
  env.presets().addPreset(QString::fromUtf8("חם"), {{EffectType::temperature, 0.4}});
  env.presets().addPreset("Vivid", {{EffectType::saturation, 0.8}});
  const QString frame = env.file("frame.png");
  // The picture must be on disk before its path is handed over. Setting the frame is asynchronous,
  // and await holds the scene back until it is done.
  testPicture({60, 80}, Qt::white).save(frame);
  coretest::await(env.frames().setFrameFileForType(FrameType::Portrait, frame));
}

}  // namespace

// The scene is built once, outside the loop, so both languages show the same photos and values.
// The window is created anew for each language.
TEST(ScreenshotsTest, PanelInHebrewAndEnglish) {
  PanelEnv env;
  ImageItem first;
  prepareScene(env, first);
  for (const bool english : {false, true}) {
    AppWindow app(english, {900, 1900});
    EffectsSidebar::Config all;
    EffectsSidebar* panel = showPanel(app, all);
    panel->setFrameEffectsExpanded(true);
    // A picture taken during the slide would show the panel part of the way in. The short pump
    // afterwards lets pending layout and painting finish.
    ASSERT_TRUE(testutil::waitUntil([&] { return !panel->isSliding(); }));
    pump(50);
    const QString name = english ? "effects_panel_all_en" : "effects_panel_all_he";
    // Checks just that a picture was written; how it looks is left to the viewer.
    EXPECT_TRUE(QFileInfo::exists(saveScreenshot(panel, name)));

    EffectsSidebar::Config single;
    // Turns the same panel from the view of all photos to that of one photo, without building a
    // new panel. The callback does nothing, as the picture only needs it to be set.
    single.selectedImageId = first.id;
    single.onOpenFullscreen = [] {};
    panel->setConfig(single);
    pump(50);
    EXPECT_TRUE(QFileInfo::exists(saveScreenshot(panel, english ? "effects_panel_single_en" : "effects_panel_single_he")));
  }
}

// Covers a positive value, a negative one with three decimals and zero, so the pictures show how
// the sliders present each. The values are passed in directly, so no photo is needed.
TEST(ScreenshotsTest, StatusBarSliders) {
  PanelEnv env;
  for (const bool english : {false, true}) {
    AppWindow app(english, {760, 60});
    auto* page = new QWidget();
    auto* row = new QHBoxLayout(page);
    row->setSpacing(8);
    row->addWidget(new MiniEffectSlider(EffectType::exposure, 12, {}));
    row->addWidget(new MiniEffectSlider(EffectType::contrast, -0.123, {}));
    row->addWidget(new MiniEffectSlider(EffectType::sharpness, 0, {}));
    app.root->push(page);
    pump(50);
    EXPECT_TRUE(QFileInfo::exists(saveScreenshot(page, english ? "mini_sliders_en" : "mini_sliders_he")));
  }
}

TEST(ScreenshotsTest, FullScreenEditor) {
  PanelEnv env;
  ImageItem first;
  prepareScene(env, first);
  env.addPhoto("lake", {300, 400}, QColor(90, 90, 160));
  for (const bool english : {false, true}) {
    AppWindow app(english, {1280, 800});
    FullscreenImageEditor* editor = FullscreenImageEditor::present(app.root->currentPage(), first.id);
    // One step forward by the button and one back by the method, ending on the first photo again,
    // so the picture is taken after real navigation.
    editor->nextButton()->click();
    editor->goToPrev();
    // The photo arrives asynchronously, so without this wait the picture could show the cell
    // before its photo is there.
    ASSERT_TRUE(testutil::waitUntil(
        [&] { return editor->cell()->photoContent() == InteractiveFramedImage::PhotoContent::Picture; }));
    pump(400);
    EXPECT_TRUE(QFileInfo::exists(saveScreenshot(app.root, english ? "fullscreen_editor_en" : "fullscreen_editor_he")));
  }
}
