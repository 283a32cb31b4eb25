/*
 * Checks the home screen's empty state and its animations, then renders the whole set of home
 * components in both languages. The firework and pulse tests call static functions with a chosen
 * time, so they need neither a window nor a running clock. The widget tests push a page onto an
 * AppWindow's root, pump events to let animations run, then pop the page and flush deferred
 * deletes before the objects it uses go out of scope.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/core/services/image_manager.h"
#include "app/features/home/presentation/fireworks_painter.h"
#include "app/features/home/presentation/home_control_bar.h"
#include "app/features/home/presentation/home_empty_state.h"
#include "app/features/home/presentation/home_status_bar.h"
#include "app/features/home/presentation/lumera_celebration.h"
#include "app/features/home/presentation/pulsing_icon.h"
#include "app/features/stats/event_stats_service.h"
#include "app/shared/home_app_bar.h"
#include "tests/effects_panel/panel_test_support.h"

namespace {

// Window actions that do nothing and report a window that is not maximized, enough to build a
// HomeAppBar without controlling a real window.
struct NoWindow : WindowActions {
  void minimize() override {}
  bool isMaximized() const override { return false; }
  void maximize() override {}
  void restore() override {}
  void close() override {}
  void startSystemMove() override {}
};

}  // namespace

TEST(Fireworks, TheSameSixteenBurstsWithinTheirRangesEveryTime) {
  const QList<Firework> first = FireworksPainter::makeFireworks();
  // Two calls must give equal lists, so the bursts may not depend on the time or on an unseeded
  // random source.
  EXPECT_EQ(first, FireworksPainter::makeFireworks());
  ASSERT_EQ(first.size(), 16);
  const QList<QRgb> palette = {0xFFFFD700, 0xFFFF4D6D, 0xFF4CC9F0, 0xFF80FFDB,
                               0xFFFFE29A, 0xFFFF9E00, 0xFF7CFC00, 0xFFF5F5F5};
  QSet<QRgb> colours;
  for (const Firework& f : first) {
    EXPECT_GE(f.phase, 0.0);
    // The upper end is excluded because the cycle wraps: a phase of 1.0 would be the same moment
    // as 0.0. The rotation below leaves out a full turn likewise.
    EXPECT_LT(f.phase, 1.0);
    EXPECT_GE(f.center.x(), 0.08);
    EXPECT_LE(f.center.x(), 0.92);
    EXPECT_GE(f.center.y(), 0.10);
    EXPECT_LE(f.center.y(), 0.88);
    // rgba() includes the alpha, so a palette colour that is not fully opaque fails too.
    EXPECT_TRUE(palette.contains(f.color.rgba()));
    EXPECT_GE(f.particleCount, 16);
    EXPECT_LE(f.particleCount, 29);
    EXPECT_GE(f.rotation, 0.0);
    EXPECT_LT(f.rotation, 2 * M_PI);
    EXPECT_GE(f.duration, 0.26);
    EXPECT_LE(f.duration, 0.46);
    EXPECT_GE(f.maxRadius, 55.0);
    EXPECT_LE(f.maxRadius, 140.0);
    colours.insert(f.color.rgba());
  }
  EXPECT_GT(colours.size(), 3);  // drawn, not one fixed value
}

TEST(Fireworks, StartAndEndOfABurst) {
  Firework f;
  // Phase and duration are fractions of one cycle, so this burst is lit from 0.2 to 0.6.
  f.phase = 0.2;
  f.duration = 0.4;
  f.center = QPointF(0.5, 0.5);
  f.particleCount = 16;
  f.rotation = 0;
  f.maxRadius = 100;
  const QSizeF area(400, 200);

  const auto start = FireworksPainter::frameAt(f, 0.2, area);
  ASSERT_TRUE(start);
  EXPECT_DOUBLE_EQ(start->radius, 3.2);
  EXPECT_EQ(start->coreAlpha, 255);
  // The flash is optional within a frame: it is there at the start and gone by the end.
  ASSERT_TRUE(start->flashRadius);
  EXPECT_DOUBLE_EQ(*start->flashRadius, 6.0);
  EXPECT_EQ(start->flashAlpha, 204);
  for (const QPointF& p : start->particles) {
    // The centre is a fraction of the area: 0.5 of 400 x 200 is (200, 100), where the particles
    // start.
    EXPECT_NEAR(p.x(), 200, 1e-9);
    EXPECT_NEAR(p.y(), 100, 1e-9);
  }

  // The end is inclusive: 0.2 + 0.4 = 0.6 still gives a frame, though its core and glow have faded
  // to 0.
  const auto end = FireworksPainter::frameAt(f, 0.6, area);
  ASSERT_TRUE(end);
  EXPECT_NEAR(end->radius, 1.28, 1e-12);
  EXPECT_EQ(end->coreAlpha, 0);
  EXPECT_EQ(end->glowAlpha, 0);
  EXPECT_FALSE(end->flashRadius);
  // The first particle flies right to the full radius and has sunk 26 pixels.
  EXPECT_NEAR(end->particles[0].x(), 300, 1e-3);
  // With rotation 0 the first particle leaves along the x axis: x is 200 + 100 = 300, and y is 100
  // + 26 = 126, as y grows downwards.
  EXPECT_NEAR(end->particles[0].y(), 126, 1e-3);
  ASSERT_EQ(end->particles.size(), 16);
}

TEST(Fireworks, ABurstWrapsAroundTheCycle) {
  Firework f;
  f.phase = 0.9;
  f.duration = 0.3;
  f.center = QPointF(0.5, 0.5);
  // The burst runs from 0.9 to 1.2, which wraps to 0.2. At 0.1 its age is 0.1 + 1 - 0.9 = 0.2,
  // within the duration of 0.3.
  for (double v : {0.95, 0.1, 0.9, 0.19}) EXPECT_TRUE(FireworksPainter::frameAt(f, v, QSizeF(100, 100))) << v;
  // At 0.21 the age is 0.31, just past the end; at 0.89 it is 0.99, just before the next start.
  for (double v : {0.5, 0.21, 0.89}) EXPECT_FALSE(FireworksPainter::frameAt(f, v, QSizeF(100, 100))) << v;
}

TEST(PulsingIcon, SwellsAndShrinksBetweenItsScales) {
  // The argument runs from 0 to 2: growing up to 1, then shrinking back, so 0.25 and 1.75 must
  // give the same scale.
  EXPECT_DOUBLE_EQ(PulsingIcon::scaleAt(0), 0.82);
  EXPECT_DOUBLE_EQ(PulsingIcon::scaleAt(1), 1.18);
  EXPECT_DOUBLE_EQ(PulsingIcon::scaleAt(2), 0.82);
  EXPECT_NEAR(PulsingIcon::scaleAt(0.5), 1.0, 1e-9);
  EXPECT_NEAR(PulsingIcon::scaleAt(0.25), PulsingIcon::scaleAt(1.75), 1e-12);
  // A linear pulse would give exactly 0.82 + 0.25 * 0.36 = 0.91 here.
  EXPECT_LT(PulsingIcon::scaleAt(0.25), 0.91);  // eased: slow at the ends
}

TEST(HomeEmptyState, DraggingChangesOnlyTheDropZoneAndCelebrationRunsOnlyWhenAsked) {
  paneltest::PanelEnv env;
  paneltest::AppWindow app(false);
  int uploads = 0;
  // The parameters are, in order, whether files are being dragged, the upload callback, and
  // whether to celebrate.
  auto* state = new HomeEmptyState({false, [&] { ++uploads; }, false});
  app.root->push(state);
  EXPECT_EQ(state->celebration(), nullptr);
  EXPECT_EQ(state->dropHeadline()->text(), QStringLiteral("גררו תמונות לכאן"));
  EXPECT_EQ(state->dropLine()->text(), QStringLiteral("או לחצו על הכפתור למטה"));
  state->uploadButton()->click();
  EXPECT_EQ(uploads, 1);

  state->setParams({true, [&] { ++uploads; }, false});
  EXPECT_TRUE(state->showsCloudIcon());
  EXPECT_EQ(state->dropHeadline()->text(), QStringLiteral("שחררו את הקבצים כאן"));
  EXPECT_EQ(state->dropLine()->text(), QStringLiteral("תמונות ומסגרות"));
  EXPECT_EQ(state->celebration(), nullptr);

  state->setParams({false, [&] { ++uploads; }, true});
  LumeraCelebration* celebration = state->celebration();
  ASSERT_NE(celebration, nullptr);
  testutil::pump(50);
  EXPECT_TRUE(celebration->isAnimating());
  // A drag keeps the same fireworks running.
  state->setParams({true, [&] { ++uploads; }, true});
  // The same pointer shows that the celebration was kept, not rebuilt, which would restart its
  // animation.
  EXPECT_EQ(state->celebration(), celebration);
  app.root->pop();
  // Runs pending deleteLater() calls while `uploads`, which the page's callback captures by
  // reference, still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lays the home components out as one page and saves pictures of it; the assertions cover only the
// statistics setup.
TEST(HomeComponents, Screenshots) {
  for (bool english : {false, true}) {
    // Made anew in each pass, so the photos and the print count of one language do not add to
    // those of the other.
    paneltest::PanelEnv env;
    auto stats = std::make_unique<EventStatsService>();
    ASSERT_TRUE(stats->init().isSuccess());
    // Must come before the move below, which leaves `stats` null.
    ASSERT_TRUE(stats->recordPrint(PrintJobMeta{}, 7, 0.0).isSuccess());
    ServiceLocator::registerSingleton(std::move(stats));
    for (int i = 0; i < 5; ++i) env.addPhoto(QStringLiteral("p%1").arg(i), QSize(40, 60));
    paneltest::AppWindow app(english, QSize(1280, 720));
    const QString lang = english ? QStringLiteral("en") : QStringLiteral("he");

    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    HomeAppBarParams bar;
    bar.title = QStringLiteral("Stickora");
    // Passed by hand to agree with the 7 pages recorded above; the status bar reads its own figure
    // from the service.
    bar.eventPagesPrinted = 7;
    bar.currencySymbol = QStringLiteral("₪");
    bar.eventCostText = QStringLiteral("17.50");
    bar.onOpenStatistics = [] {};
    bar.onShowBatchHistory = [] {};
    bar.batchHistoryCount = 2;
    auto* appBar = new HomeAppBar(bar, std::make_shared<NoWindow>());
    column->addWidget(appBar);
    HomeControlBarParams controls;
    for (const char* name : {"ללא", "לרוחב", "לאורך", "פולארויד"}) {
      auto* chip = new QPushButton(QString::fromUtf8(name));
      chip->setProperty("variant", QStringLiteral("outlined"));
      controls.frameTypeButtons << chip;
    }
    controls.magnetSizeLabel = QStringLiteral("7.5x10");
    controls.hasImages = true;
    controls.starredCount = 4;
    auto* controlBar = new HomeControlBar(controls);
    column->addWidget(controlBar);
    auto* empty = new HomeEmptyState({true, [] {}, true});
    // The stretch of 1 gives the empty state all the height the three bars leave.
    column->addWidget(empty, 1);
    HomeStatusBarParams status;
    status.statistics = env.images().getStatistics();
    status.versionText = QStringLiteral("v3.0 Lumera Edition");
    auto* statusBar = new HomeStatusBar(status);
    column->addWidget(statusBar);
    app.root->push(page);
    testutil::pump(900);  // fireworks under way
    testutil::saveScreenshot(app.root, QStringLiteral("home_components_") + lang);
    testutil::saveScreenshot(appBar, QStringLiteral("home_app_bar_") + lang);
    testutil::saveScreenshot(controlBar, QStringLiteral("home_control_bar_") + lang);
    testutil::saveScreenshot(statusBar, QStringLiteral("home_status_bar_") + lang);
    testutil::saveScreenshot(empty, QStringLiteral("home_empty_state_dragging_") + lang);
    app.root->pop();
    // Clears this pass's widgets before its window and environment are destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
