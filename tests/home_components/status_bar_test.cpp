/*
 * Checks the home status bar: its ready tag, photo counts, effect sliders, today's page count and
 * version. The counts and the selected photo come in through setParams(), while the page count
 * comes from the registered EventStatsService and the slider values from the effects manager.
 * Blocks with nothing to show are reported as a null label or an empty slider list, so the tests
 * assert on the pointer before they read a text. Changes to effects, language and theme must reach
 * the bar without setParams().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/preferences_store.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/effects/ui/mini_effect_slider.h"
#include "app/features/home/presentation/home_status_bar.h"
#include "app/features/stats/event_stats_service.h"
#include "app/shared/elided_label.h"
#include "tests/effects_panel/panel_test_support.h"

namespace {

// The statistics are a snapshot taken by this call, so a test calls it again after changing the
// photos. Without a selected id the sliders act on all photos.
HomeStatusBarParams paramsFor(const ImageManager& images, std::optional<QString> selected = std::nullopt) {
  HomeStatusBarParams p;
  p.statistics = images.getStatistics();
  p.versionText = QStringLiteral("v3.0 Lumera Edition");
  p.selectedImageId = std::move(selected);
  return p;
}

}  // namespace

TEST(HomeStatusBar, WithoutPhotosOnlyTheTagTodayAndVersion) {
  paneltest::PanelEnv env;
  auto stats = std::make_unique<EventStatsService>();
  // Kept because the unique_ptr is moved into the locator, which owns the service from then on.
  EventStatsService* service = stats.get();
  ServiceLocator::registerSingleton(std::move(stats));

  HomeStatusBar bar(paramsFor(env.images()));
  EXPECT_EQ(bar.readyTag()->text(), QStringLiteral("מוכן"));
  EXPECT_EQ(bar.countsLabel(), nullptr);
  EXPECT_TRUE(bar.sliders().isEmpty());
  // Not loaded yet: no today block.
  EXPECT_EQ(bar.todayLabel(), nullptr);
  EXPECT_EQ(bar.versionLabel()->text(), QStringLiteral("v3.0 Lumera Edition"));

  ASSERT_TRUE(service->init().isSuccess());
  bar.setParams(paramsFor(env.images()));
  ASSERT_NE(bar.todayLabel(), nullptr);
  // A loaded service with no prints shows 0 pages, unlike one not yet loaded, which shows no block
  // at all.
  EXPECT_EQ(bar.todayLabel()->text(), QStringLiteral("היום: 0 דפים"));
  ASSERT_TRUE(service->recordPrint(PrintJobMeta{}, 3, 0.0).isSuccess());
  bar.setParams(paramsFor(env.images()));
  EXPECT_EQ(bar.todayLabel()->text(), QStringLiteral("היום: 3 דפים"));
}

TEST(HomeStatusBar, CountsThePhotosThatHaveAFrame) {
  paneltest::PanelEnv env;
  for (int i = 0; i < 6; ++i) env.addPhoto(QStringLiteral("p%1").arg(i), QSize(40, 60));
  QImage frame(40, 60, QImage::Format_ARGB32);
  frame.fill(Qt::transparent);
  const QString framePath = env.file(QStringLiteral("frame.png"));
  ASSERT_TRUE(frame.save(framePath));
  // The frame is registered as a real file before the photos refer to its type.
  ASSERT_TRUE(coretest::await(env.frames().setFrameFileForType(FrameType::Portrait, framePath)).isSuccess());
  QList<ImageItem> photos = env.images().images();
  // Only five of the six get a frame, so the frame count cannot be mistaken for the photo or copy
  // count.
  for (int i = 0; i < 5; ++i) env.images().updateImage(photos[i].copyWith({.frameType = FrameType::Portrait}));
  HomeStatusBarParams p = paramsFor(env.images());
  HomeStatusBar bar(p);
  ASSERT_NE(bar.countsLabel(), nullptr);
  EXPECT_EQ(bar.countsLabel()->text(), QStringLiteral("תמונות: 6 • עותקים: 6 • מסגרות: 5"));
  EXPECT_EQ(bar.sliders().size(), 3);
  // A key that is missing counts as 0.
  p.statistics = {{QStringLiteral("totalImages"), 1}};
  bar.setParams(p);
  // The env still holds six photos, but the label shows 1: the bar trusts the statistics it is
  // given and does not count again.
  EXPECT_EQ(bar.countsLabel()->text(), QStringLiteral("תמונות: 1 • עותקים: 0 • מסגרות: 0"));
}

TEST(HomeStatusBar, SlidersActOnTheSelectedPhotoOrOnAll) {
  paneltest::PanelEnv env;
  QList<ImageItem> photos;
  for (int i = 0; i < 4; ++i) photos << env.addPhoto(QStringLiteral("p%1").arg(i), QSize(40, 60));
  EffectsManager& effects = env.effects();
  effects.applyEffectToImage(photos[2].id, EffectType::exposure, 20);
  int changes = 0;
  HomeStatusBarParams p = paramsFor(env.images());
  p.onChanged = [&] { ++changes; };
  HomeStatusBar bar(p);
  // Only the third photo has an exposure, so with nothing selected the bar does not simply show
  // the first photo's value, which is 0.
  EXPECT_DOUBLE_EQ(bar.currentEffectValue(EffectType::exposure), 20);
  ASSERT_EQ(bar.sliders().size(), 3);
  EXPECT_DOUBLE_EQ(bar.sliders()[0]->value(), 20);

  bar.handleEffectChanged(EffectType::exposure, 10);
  for (const ImageItem& photo : photos) EXPECT_DOUBLE_EQ(effects.getImageEffects(photo.id).getEffect(EffectType::exposure), 10);
  // One change of a slider reports once, not once for each of the four photos it updates.
  EXPECT_EQ(changes, 1);

  // The contrast slider's reset reports the default, on every photo.
  effects.applyEffectToImage(photos[1].id, EffectType::contrast, 0.4);
  bar.handleEffectChanged(EffectType::contrast, EffectTypeExtension::defaultValue(EffectType::contrast));
  for (const ImageItem& photo : photos) EXPECT_DOUBLE_EQ(effects.getImageEffects(photo.id).getEffect(EffectType::contrast), 0);

  // With a selected photo only that one changes.
  p.selectedImageId = photos[3].id;
  bar.setParams(p);
  // The value now comes from the selected photo, which got its 10 when the change above went to
  // all.
  EXPECT_DOUBLE_EQ(bar.currentEffectValue(EffectType::exposure), 10);
  bar.handleEffectChanged(EffectType::exposure, -30);
  EXPECT_DOUBLE_EQ(effects.getImageEffects(photos[3].id).getEffect(EffectType::exposure), -30);
  EXPECT_DOUBLE_EQ(effects.getImageEffects(photos[0].id).getEffect(EffectType::exposure), 10);
  // The slider has followed its photo to -30 without another setParams().
  EXPECT_DOUBLE_EQ(bar.sliders()[0]->value(), -30);
}

TEST(HomeStatusBar, ChangesMadeElsewhereMoveTheSliders) {
  paneltest::PanelEnv env;
  const ImageItem photo = env.addPhoto(QStringLiteral("p"), QSize(40, 60));
  HomeStatusBar bar(paramsFor(env.images()));
  env.effects().applyEffectToImage(photo.id, EffectType::sharpness, 0.5);
  // Nothing refreshes the bar between the change and this check, so it must listen to the effects
  // manager itself. Index 0 is the exposure slider and index 2 the sharpness slider.
  EXPECT_DOUBLE_EQ(bar.sliders()[2]->value(), 0.5);
}

// The bar is refreshed in place: the counts and sliders come with the first
// photo and go with the last, and the sliders follow the photo list even when
// its counts stay the same.
TEST(HomeStatusBar, PhotosComingAndGoingShowAndMoveTheSliders) {
  paneltest::PanelEnv env;
  HomeStatusBar bar(paramsFor(env.images()));
  bar.resize(1000, HomeStatusBar::kHeight);
  // Shown while still empty, so the later visibility checks prove that parts added to a visible
  // bar are shown as well.
  bar.show();
  EXPECT_TRUE(bar.sliders().isEmpty());

  env.addPhoto(QStringLiteral("plain"), QSize(40, 60));
  const ImageItem toned = env.addPhoto(QStringLiteral("toned"), QSize(40, 60));
  env.effects().applyEffectToImage(toned.id, EffectType::exposure, 20);
  bar.setParams(paramsFor(env.images()));
  ASSERT_EQ(bar.sliders().size(), 3);
  EXPECT_TRUE(bar.sliders()[0]->isVisible());
  EXPECT_DOUBLE_EQ(bar.sliders()[0]->value(), 20);
  ASSERT_NE(bar.countsLabel(), nullptr);
  EXPECT_TRUE(bar.countsLabel()->isVisible());

  // Another photo in place of the toned one: the same counts, other values.
  const QList<QPair<QString, int>> counts = env.images().getStatistics();
  ASSERT_TRUE(env.images().removeImage(toned.id));
  env.addPhoto(QStringLiteral("other"), QSize(40, 60));
  // Guards the premise: if the counts differed, the check below would pass even for a bar that
  // refreshes only on new counts. Such a bar would still show 20, the value of the removed photo.
  ASSERT_EQ(env.images().getStatistics(), counts);
  bar.setParams(paramsFor(env.images()));
  EXPECT_DOUBLE_EQ(bar.sliders()[0]->value(), 0);

  env.images().clearAllImages();
  bar.setParams(paramsFor(env.images()));
  EXPECT_TRUE(bar.sliders().isEmpty());
  EXPECT_EQ(bar.countsLabel(), nullptr);
  // An empty sliders() does not prove the widgets are gone; any that remain as children must at
  // least be hidden.
  for (QWidget* w : bar.findChildren<MiniEffectSlider*>()) EXPECT_FALSE(w->isVisible());
}

// In a window too narrow for them, the counts are cut with an ellipsis and
// their whole text shows as a tooltip.
TEST(HomeStatusBar, CutCountsShowTheirWholeTextAsTooltip) {
  paneltest::PanelEnv env;
  env.addPhoto(QStringLiteral("p"), QSize(40, 60));
  HomeStatusBar bar(paramsFor(env.images()));
  bar.resize(560, HomeStatusBar::kHeight);
  bar.show();
  ElidedLabel* counts = bar.countsLabel();
  ASSERT_NE(counts, nullptr);
  // The cut happens once the layout has run, hence the wait. text() keeps the whole string while
  // shownText() gives what is drawn.
  ASSERT_TRUE(testutil::waitUntil([&] { return counts->shownText() != counts->text(); }));
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), counts->mapToGlobal(QPoint(2, 2)));
  // Sent straight to the label, which spares the test the hover delay before a real tooltip.
  QApplication::sendEvent(counts, &help);
  EXPECT_EQ(QToolTip::text(), counts->text());

  bar.resize(1400, HomeStatusBar::kHeight);
  ASSERT_TRUE(testutil::waitUntil([&] { return counts->shownText() == counts->text(); }));
  QApplication::sendEvent(counts, &help);
  // Qt hides a tooltip after a short delay, so the text has to be waited for.
  EXPECT_TRUE(testutil::waitUntil([] { return QToolTip::text().isEmpty(); }));
}

// A change of language or theme redraws the bar with its current values.
TEST(HomeStatusBar, LanguageAndThemeChangesRestyleTheShownValues) {
  paneltest::PanelEnv env;
  ServiceLocator::registerSingleton(std::make_unique<EventStatsService>());
  // Initialised so that the today block exists; its label is read below without a null check.
  ASSERT_TRUE(ServiceLocator::get<EventStatsService>().init().isSuccess());
  env.addPhoto(QStringLiteral("p"), QSize(40, 60));
  paneltest::AppWindow app(false);
  auto* bar = new HomeStatusBar(paramsFor(env.images()));
  app.root->push(bar);
  testutil::pump(20);

  AppLocale::setEnglish(true);
  // No setParams() follows the switch: the bar has to pick up the new language from its change
  // event, so the test waits for the event loop to deliver it.
  ASSERT_TRUE(testutil::waitUntil([&] { return bar->readyTag()->text() == QStringLiteral("Ready"); }));
  EXPECT_TRUE(bar->countsLabel()->text().startsWith(QStringLiteral("Images: 1")));
  EXPECT_EQ(bar->todayLabel()->text(), QStringLiteral("Today: 0 pages"));

  app.theme.setThemeMode(ThemeModeSetting::Dark);
  // While the theme animates, its colours may lie between light and dark, so the primary colour is
  // read only after the animation ends.
  ASSERT_TRUE(testutil::waitUntil([&] { return !app.root->isThemeAnimating(); }));
  // The search is for plain text, so the colour must be written as the style sheet has it, with
  // the alpha first: #AARRGGBB.
  const QString darkPrimary = AppTheme::of(bar).colors.primary.name(QColor::HexArgb);
  EXPECT_TRUE(testutil::waitUntil([&] { return bar->readyTag()->styleSheet().contains(darkPrimary); }));
  // Restyling for the theme must not bring back the Hebrew text the bar was built with.
  EXPECT_EQ(bar->readyTag()->text(), QStringLiteral("Ready"));
  app.root->pop();
}
