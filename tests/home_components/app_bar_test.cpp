/*
 * Checks a home app bar and its window control buttons by building real widgets, driving them with
 * clicks and events, and reading back texts, tooltips, object names, colours and positions. Each
 * app bar test starts from one filled parameter set, alters a few fields, and passes it to the
 * constructor or to setParams. Window operations go to a recorder whose call list shows what the
 * bar asked for and in what order. The later tests keep one bar alive while its values, language
 * or theme change, so they need the event loop to run before they look at the result.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QAbstractButton>
#include <QTest>
#include <QToolButton>

#include "app/shared/home_app_bar.h"
#include "app/shared/window_control_button.h"
#include "tests/effects_panel/panel_test_support.h"

namespace {

// Keeps the maximized flag in step with the calls, because the bar picks between maximize and
// restore by the window's state. With a flag that never changed, a second click on the same button
// could not reach restore.
struct RecordingWindow : WindowActions {
  void minimize() override { calls << QStringLiteral("minimize"); }
  bool isMaximized() const override { return maximized; }
  void maximize() override {
    calls << QStringLiteral("maximize");
    maximized = true;
  }
  void restore() override {
    calls << QStringLiteral("restore");
    maximized = false;
  }
  void close() override { calls << QStringLiteral("close"); }
  void startSystemMove() override { calls << QStringLiteral("move"); }

  QStringList calls;
  bool maximized = false;
};

// Sets every callback used in these tests except onBack, so a bar built from it has history and
// statistics buttons but no back button. The zoom and the flags for the event chips keep their
// defaults, and the tests count on the chips being shown by default.
HomeAppBarParams fullParams() {
  HomeAppBarParams p;
  p.title = QStringLiteral("Stickora");
  p.eventPagesPrinted = 12;
  p.currencySymbol = QStringLiteral("₪");
  p.eventCostText = QStringLiteral("30.00");
  // An empty body is enough: what matters is that the callback is set, since a null one leaves out
  // the statistics or history button.
  auto nothing = [] {};
  p.onOpenSettings = p.onShowAbout = p.onEditPrice = p.onResetEvent = nothing;
  p.onCreateFrame = p.onCreateCollage = p.onZoomIn = p.onZoomOut = nothing;
  p.onOpenStatistics = nothing;
  p.onShowBatchHistory = nothing;
  p.batchHistoryCount = 3;
  return p;
}

// Keeps the order of the widgets, so comparing the result with a list checks position as well as
// presence.
QStringList names(const QList<QWidget*>& widgets) {
  QStringList out;
  for (QWidget* w : widgets) out << w->objectName();
  return out;
}

}  // namespace

TEST(HomeAppBar, ZoomButtonsFollowTheColumnCount) {
  struct Case {
    int zoom;
    bool outEnabled, inEnabled;
    QString label;
  };
  // The value is a column count, so it runs against the zoom: 6 columns is the far end of zooming
  // out and disables that button, 2 is the far end of zooming in, and 5 leaves both enabled.
  for (const Case& c : {Case{6, false, true, "6×6"}, Case{2, true, false, "2×2"}, Case{5, true, true, "5×5"}}) {
    HomeAppBarParams p = fullParams();
    p.gridZoom = c.zoom;
    HomeAppBar bar(p, std::make_shared<RecordingWindow>());
    EXPECT_EQ(bar.zoomOutButton()->isEnabled(), c.outEnabled) << c.zoom;
    EXPECT_EQ(bar.zoomInButton()->isEnabled(), c.inEnabled) << c.zoom;
    EXPECT_EQ(bar.zoomLabel()->text(), c.label);
  }
}

TEST(HomeAppBar, HistoryButtonByCountAndLanguage) {
  paneltest::PanelEnv env;
  HomeAppBarParams p = fullParams();
  // A count of zero keeps the button but disables it; only a null onShowBatchHistory removes it.
  p.batchHistoryCount = 0;
  HomeAppBar none(p, std::make_shared<RecordingWindow>());
  ASSERT_NE(none.historyButton(), nullptr);
  EXPECT_FALSE(none.historyButton()->isEnabled());
  EXPECT_EQ(none.historyButton()->toolTip(), QStringLiteral("אין הדפסות אחרונות"));

  // The switch comes before the second bar is built, so this covers the language at construction.
  // A change under a living bar is tested further down.
  AppLocale::setEnglish(true);
  p.batchHistoryCount = 3;
  HomeAppBar three(p, std::make_shared<RecordingWindow>());
  EXPECT_TRUE(three.historyButton()->isEnabled());
  EXPECT_EQ(three.historyButton()->toolTip(), QStringLiteral("Recent prints (3)"));
}

TEST(HomeAppBar, ActionsInOrderWithOptionalButtonsLeftOut) {
  HomeAppBarParams p = fullParams();
  HomeAppBar full(p, std::make_shared<RecordingWindow>());
  EXPECT_EQ(names(full.actionWidgets()),
            QStringList({"zoomBox", "history", "createFrame", "createCollage", "statistics", "settings", "about",
                         "minimize", "maximize", "close"}));

  // A missing callback must close the gap in the list and leave the order of the others as it was.
  p.onOpenStatistics = nullptr;
  p.onShowBatchHistory = nullptr;
  HomeAppBar plain(p, std::make_shared<RecordingWindow>());
  EXPECT_EQ(names(plain.actionWidgets()), QStringList({"zoomBox", "createFrame", "createCollage", "settings", "about",
                                                       "minimize", "maximize", "close"}));
  EXPECT_EQ(plain.historyButton(), nullptr);
  EXPECT_EQ(plain.backButton(), nullptr);
}

TEST(HomeAppBar, EventBandFollowsItsFlagsAndTheCostChipCallsBack) {
  HomeAppBarParams p = fullParams();
  int edits = 0;
  p.onEditPrice = [&] { ++edits; };
  HomeAppBar bar(p, std::make_shared<RecordingWindow>());
  EXPECT_EQ(names(bar.eventWidgets()), QStringList({"pagesChip", "costChip", "resetEventButton"}));
  auto* cost = qobject_cast<QPushButton*>(bar.eventWidgets()[1]);
  ASSERT_NE(cost, nullptr);
  // The label joins the currency symbol and the ready-made cost text without a space: "₪" and
  // "30.00" give "₪30.00".
  EXPECT_EQ(cost->text(), QStringLiteral("עלות: ₪30.00"));
  cost->click();
  EXPECT_EQ(edits, 1);

  // The callbacks stay set here, so the band has to empty on the flags alone.
  p.showPagesChip = p.showCostChip = p.showResetEventButton = false;
  bar.setParams(p);
  EXPECT_TRUE(bar.eventWidgets().isEmpty());
}

TEST(HomeAppBar, WindowButtonsAndDraggingGoThroughTheWindowActions) {
  // The test keeps its own share of the recorder so that it can read the calls after handing it to
  // the bar.
  auto window = std::make_shared<RecordingWindow>();
  HomeAppBar bar(fullParams(), window);
  bar.resize(1200, HomeAppBar::kHeight);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

  WindowControlButton* maximize = bar.windowButtons()[1];
  // The first click finds the window not maximized and records maximize, which sets the flag; the
  // second then records restore. Index 0 is minimize and index 2 is close.
  for (int i = 0; i < 2; ++i) QTest::mouseClick(maximize, Qt::LeftButton);
  QTest::mouseClick(bar.windowButtons()[0], Qt::LeftButton);
  QTest::mouseClick(bar.windowButtons()[2], Qt::LeftButton);
  EXPECT_EQ(window->calls, QStringList({"maximize", "restore", "minimize", "close"}));

  // Press on the free middle of the bar, then move with the button held.
  window->calls.clear();
  const QPoint free(bar.width() / 2 + 150, 10);
  QTest::mousePress(&bar, Qt::LeftButton, {}, free);
  // Built by hand because QTest::mouseMove takes no held buttons. A move event has NoButton as its
  // cause and carries LeftButton in the held state, which marks it as a drag.
  QMouseEvent move(QEvent::MouseMove, QPointF(free + QPoint(30, 5)), bar.mapToGlobal(QPointF(free + QPoint(30, 5))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &move);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, free + QPoint(30, 5));
  EXPECT_EQ(window->calls, QStringList({"move"}));
}

// The bar is refreshed in place: every value a later setParams changes must
// show, buttons come and go in their places, and presses reach the newest actions.
TEST(HomeAppBar, ANewValueShowsAndPressesReachTheNewestActions) {
  paneltest::PanelEnv env;
  HomeAppBarParams p = fullParams();
  p.onOpenStatistics = nullptr;
  p.onShowBatchHistory = nullptr;
  HomeAppBar bar(p, std::make_shared<RecordingWindow>());
  bar.resize(1200, HomeAppBar::kHeight);
  bar.show();
  testutil::pump(20);
  // Where the actions start and end on the bar.
  auto left = [&](QWidget* w) { return w->mapTo(&bar, QPoint(0, 0)).x(); };
  auto right = [&](QWidget* w) { return w->mapTo(&bar, QPoint(w->width(), 0)).x(); };
  // Measured without history and statistics. Adding both should shift the start left by 2 * 40 =
  // 80 pixels and leave the end where it was.
  const int plainStart = left(bar.actionWidgets().first());
  const int plainEnd = right(bar.actionWidgets().last());

  QStringList calls;
  // Starting again from the full set brings back the statistics and history callbacks that were
  // cleared above, so this one setParams has to insert both buttons.
  p = fullParams();
  p.eventPagesPrinted = 13;
  p.currencySymbol = QStringLiteral("$");
  p.eventCostText = QStringLiteral("32.50");
  p.gridZoom = 6;
  p.batchHistoryCount = 4;
  p.onShowBatchHistory = [&] { calls << QStringLiteral("history"); };
  p.onEditPrice = [&] { calls << QStringLiteral("price"); };
  p.onBack = [&] { calls << QStringLiteral("back"); };
  p.prominentBackButton = true;
  p.title = QStringLiteral("Other");
  bar.setParams(p);
  // Qt lays out changed widgets through posted events, so the positions below are only current
  // after the loop has run.
  testutil::pump(20);
  EXPECT_EQ(qobject_cast<QLabel*>(bar.eventWidgets()[0])->text(), QStringLiteral("דפים הודפסו: 13"));
  EXPECT_EQ(qobject_cast<QPushButton*>(bar.eventWidgets()[1])->text(), QStringLiteral("עלות: $32.50"));
  EXPECT_EQ(bar.zoomLabel()->text(), QStringLiteral("6×6"));
  EXPECT_FALSE(bar.zoomOutButton()->isEnabled());
  EXPECT_EQ(bar.titleLabel()->text(), QStringLiteral("Other"));
  EXPECT_EQ(names(bar.actionWidgets()),
            QStringList({"zoomBox", "history", "createFrame", "createCollage", "statistics", "settings", "about",
                         "minimize", "maximize", "close"}));
  EXPECT_EQ(bar.historyButton()->toolTip(), QStringLiteral("הדפסות אחרונות (4)"));
  // The two buttons that came take their room: the actions still end at the bar's edge.
  EXPECT_EQ(left(bar.actionWidgets().first()), plainStart - 2 * 40);
  EXPECT_EQ(right(bar.actionWidgets().last()), plainEnd);
  EXPECT_TRUE(bar.historyButton()->isVisible());
  ASSERT_NE(bar.backButton(), nullptr);
  EXPECT_TRUE(bar.backButton()->isVisible());
  EXPECT_EQ(bar.backButton()->iconSize(), QSize(24, 24));
  // The prominent style shows as the theme's primary colour in the style sheet, while the plain
  // back button further down has an empty one.
  EXPECT_TRUE(bar.backButton()->styleSheet().contains(AppTheme::of(&bar).colors.primary.name(QColor::HexArgb)));
  // The order of this list is the order expected in calls. click() does nothing on a disabled
  // button, so the history count must be above zero for its entry to appear.
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(bar.historyButton()),
                             qobject_cast<QAbstractButton*>(bar.eventWidgets()[1]),
                             static_cast<QAbstractButton*>(bar.backButton())})
    b->click();
  EXPECT_EQ(calls, QStringList({"history", "price", "back"}));

  // And back: the plain back button, no history, the chips gone.
  p.prominentBackButton = false;
  p.onShowBatchHistory = nullptr;
  p.showPagesChip = p.showCostChip = false;
  bar.setParams(p);
  EXPECT_EQ(bar.historyButton(), nullptr);
  EXPECT_EQ(bar.backButton()->iconSize(), QSize(20, 20));
  EXPECT_TRUE(bar.backButton()->styleSheet().isEmpty());
  EXPECT_EQ(names(bar.eventWidgets()), QStringList({"resetEventButton"}));
  // The back button depends on onBack: it stayed, in its plain form, when prominentBackButton was
  // cleared, and goes only now.
  p.onBack = nullptr;
  bar.setParams(p);
  EXPECT_EQ(bar.backButton(), nullptr);
}

// A change of language or theme redraws the bar with its current values.
TEST(HomeAppBar, LanguageAndThemeChangesRestyleTheShownValues) {
  paneltest::PanelEnv env;
  paneltest::AppWindow app(false);
  auto* bar = new HomeAppBar(fullParams(), std::make_shared<RecordingWindow>());
  app.root->push(bar);
  testutil::pump(20);
  // This pointer is used through both the language and the theme change, so the bar must update
  // the chip in place. Replacing the widget would leave the pointer dangling.
  auto* cost = qobject_cast<QPushButton*>(bar->eventWidgets()[1]);
  ASSERT_NE(cost, nullptr);

  AppLocale::setEnglish(true);
  ASSERT_TRUE(testutil::waitUntil([&] { return cost->text() == QStringLiteral("Cost: ₪30.00"); }));
  EXPECT_EQ(qobject_cast<QLabel*>(bar->eventWidgets()[0])->text(), QStringLiteral("Pages printed: 12"));
  EXPECT_EQ(qobject_cast<QPushButton*>(bar->eventWidgets()[2])->text(), QStringLiteral("Reset event"));
  EXPECT_EQ(bar->historyButton()->toolTip(), QStringLiteral("Recent prints (3)"));
  EXPECT_EQ(bar->zoomOutButton()->toolTip(), QStringLiteral("Zoom out"));

  const QString lightChip = cost->styleSheet();
  app.theme.setThemeMode(ThemeModeSetting::Dark);
  // The dark colour is read only after the root has stopped animating, so that the comparison uses
  // the settled theme.
  ASSERT_TRUE(testutil::waitUntil([&] { return !app.root->isThemeAnimating(); }));
  const QString darkChip = AppTheme::of(bar).colors.tertiaryContainer.name(QColor::HexArgb);
  ASSERT_TRUE(testutil::waitUntil([&] { return cost->styleSheet().contains(darkChip); }));
  // Guards against a style sheet that held the dark colour from the start, which would satisfy the
  // wait above without any restyling.
  EXPECT_NE(cost->styleSheet(), lightChip);
  EXPECT_EQ(cost->text(), QStringLiteral("Cost: ₪30.00"));
  app.root->pop();
}

TEST(WindowControlButton, HoverColoursOnceTheAnimationEnds) {
  paneltest::PanelEnv env;
  paneltest::AppWindow app(false);
  auto* row = new QWidget();
  // The buttons are locals with row as their parent. They must be destroyed before row, since a
  // QWidget deletes its remaining children; going out of scope first, they detach themselves from
  // it.
  WindowControlButton close("close", QStringLiteral("x"), [] {}, true, row);
  WindowControlButton other("remove", QStringLiteral("-"), [] {}, false, row);
  // Away from the corner where the pointer starts.
  close.move(300, 300);
  other.move(400, 300);
  app.root->push(row);
  const QColor text = AppTheme::of(&close).colors.onSurface;

  for (WindowControlButton* b : {&close, &other}) {
    EXPECT_EQ(b->backgroundColor().alpha(), 0);
    // Sending the event directly starts the hover without moving the real pointer.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(b, &enter);
    EXPECT_TRUE(b->isAnimating());
    ASSERT_TRUE(testutil::waitUntil([&] { return !b->isAnimating(); }));
    EXPECT_DOUBLE_EQ(b->hoverAmount(), 1.0);
  }
  // rgb() leaves out the transparency, so the alpha is checked separately.
  EXPECT_EQ(close.backgroundColor().rgb(), QColor(0xE8, 0x11, 0x23).rgb());
  EXPECT_EQ(close.backgroundColor().alpha(), 255);
  EXPECT_EQ(close.iconColor().rgb(), QColor(Qt::white).rgb());
  EXPECT_EQ(other.backgroundColor().rgb(), text.rgb());
  // The tolerance covers rounding: in 8 bits, 0.1 becomes 25 or 26 of 255, about 0.098 or 0.102.
  EXPECT_NEAR(other.backgroundColor().alphaF(), 0.1, 0.01);
  EXPECT_EQ(other.iconColor().rgb(), text.rgb());

  // Leaving has to run the animation back to a fully transparent background, the state checked
  // before the hover.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&close, &leave);
  ASSERT_TRUE(testutil::waitUntil([&] { return !close.isAnimating(); }));
  EXPECT_EQ(close.backgroundColor().alpha(), 0);
}
