// The screens an operator sees first, in both themes and both languages: each
// text stands out from what is behind it, and a live switch of language
// leaves no text of the old one behind.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/preferences_store.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/theme_service.h"
#include "app/core/services/service_locator.h"
#include "app/features/collage/presentation/collage_effects_sidebar.h"
#include "app/features/collage/presentation/collage_page.h"
#include "app/features/collage/presentation/collage_settings_sidebar.h"
#include "app/features/collage/services/collage_service.h"
#include "app/features/editor/fullscreen_image_editor.h"
#include "app/features/effects/ui/effects_sidebar.h"
#include "app/features/frame_designer/presentation/frame_designer_page.h"
#include "app/features/frame_designer/presentation/text_tools.h"
#include "app/features/frame_designer/services/frame_designer_service.h"
#include "app/features/home/presentation/home_control_bar.h"
#include "app/features/home/presentation/home_page.h"
#include "app/features/home/presentation/home_page_state.h"
#include "app/features/home/presentation/home_status_bar.h"
#include "app/features/printing/presentation/print_sidebar.h"
#include "app/features/settings/settings_page.h"
#include "app/shared/elided_label.h"
#include "app/startup/vexilo_pro_app.h"
#include "tests/collage_core/collage_test_support.h"
#include "tests/starred_page/starred_page_support.h"
#include "tests/support/app_window.h"
#include "tests/support/manual_clock.h"
#include "tests/support/test_util.h"

namespace {

// The root in a window of the start-up size, in the theme it starts with (as
// after a restart with that theme chosen).
struct LookWindow {
  LookWindow(bool english, bool dark, int width = 1200)
      : app(english, {width, 800}, dark ? ThemeModeSetting::Dark : ThemeModeSetting::Light) {
    homePage = qobject_cast<HomePage*>(root->currentPage());
    testutil::pump(50);
  }

  HomePageState& home() const { return *homePage->state(); }

  testutil::AppWindow app;
  ThemeService& theme = app.theme;
  VexiloProApp* root = app.root;
  HomePage* homePage = nullptr;
};

double luminance(QRgb c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text drawn in `area` of `shot`: its most common colour
// is the background, the pixel farthest from it the ink.
double textContrast(const QImage& shot, QRect area) {
  area &= shot.rect();
  std::map<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y) | 0xFF000000u];
  if (counts.empty()) return 0;
  const QRgb background =
      std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  double best = 1;
  for (const auto& [colour, n] : counts) best = std::max(best, contrast(colour, background));
  return best;
}

// A visible widget that shows a text, and where the text is drawn in it.
struct ShownText {
  QWidget* widget;
  QString text;
  QRect area;  // in the widget's own coordinates
};

QList<ShownText> shownTexts(QWidget* top) {
  QList<ShownText> out;
  QList<QWidget*> widgets = top->findChildren<QWidget*>();
  widgets.prepend(top);
  for (QWidget* w : widgets) {
    if (!w->isVisibleTo(top) || !w->isEnabled() || w->width() < 4 || w->height() < 4) continue;
    // Only what shows on screen now: hidden by a scroll area's edge is not.
    const QRect visible = w->visibleRegion().boundingRect();
    // Nor a control the edge cuts through its middle: only its border shows, not its text.
    if (visible.isEmpty() || visible.height() < w->height() / 2) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      if (!label->text().trimmed().isEmpty() && label->pixmap().isNull())
        out.append({w, label->text(), label->contentsRect() & visible});
    } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
      QStyleOptionButton option;
      option.initFrom(box);
      option.text = box->text();
      // The box itself is read like a text: it must show on its background.
      out.append({w, QStringLiteral("[box] ") + box->text(),
                  w->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, w) & visible});
      if (!box->text().isEmpty())
        out.append({w, box->text(), w->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, w) & visible});
    } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().trimmed().isEmpty()) {
      out.append({w, button->text(), visible});
    } else if (auto* field = qobject_cast<QPlainTextEdit*>(w); field && !field->toPlainText().trimmed().isEmpty()) {
      out.append({w, field->toPlainText(), field->viewport()->geometry() & visible});
    } else if (auto* elided = qobject_cast<ElidedLabel*>(w); elided && !elided->text().isEmpty()) {
      out.append({w, elided->text(), visible});
    }
  }
  return out;
}

// Texts of `top` whose ink is too close to what is behind it.
QStringList unreadable(QWidget* top) {
  const QImage shot = top->grab().toImage();
  QStringList out;
  for (const ShownText& t : shownTexts(top)) {
    const QRect area(t.widget->mapTo(top, t.area.topLeft()), t.area.size());
    const double ratio = textContrast(shot, area);
    // Lost text, not merely quiet text: dark on dark measures about 1.2,
    // while a hint at reduced opacity or white on the orange star stays above 2.
    if (ratio < 1.8) out << QStringLiteral("%1 \"%2\" %3").arg(t.widget->metaObject()->className(), t.text).arg(ratio, 0, 'f', 2);
  }
  return out;
}

bool hasHebrew(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0590 && c.unicode() <= 0x05FF; });
}

QStringList hebrewTexts(QWidget* top) {
  QStringList out;
  for (const ShownText& t : shownTexts(top)) {
    if (hasHebrew(t.text)) out << QStringLiteral("%1 \"%2\"").arg(t.widget->metaObject()->className(), t.text);
  }
  return out;
}

// The colour of a button's icon: its most opaque pixel.
QRgb iconInk(const QAbstractButton* button) {
  const QImage icon = button->icon().pixmap(button->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
  QRgb ink = 0;
  for (int y = 0; y < icon.height(); ++y)
    for (int x = 0; x < icon.width(); ++x)
      if (qAlpha(icon.pixel(x, y)) > qAlpha(ink)) ink = icon.pixel(x, y);
  return ink | 0xFF000000u;
}

// The open dialog of that name, a window of its own.
QDialog* openDialog(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->objectName() == QLatin1String(name)) return qobject_cast<QDialog*>(w);
  }
  return nullptr;
}

class Look : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) env.addPhoto(QStringLiteral("photo%1").arg(i), QSize(300, 400));
    env.star(QStringLiteral("starred"));
  }

  // Opens each screen in turn over the home screen and hands it to `check`
  // with its name; closes it again.
  void forEachScreen(LookWindow& window, const std::function<void(const QString&, QWidget*)>& check) {
    HomePageState& home = window.home();
    testutil::pump(50);
    check(QStringLiteral("home"), window.root);
    check(QStringLiteral("print_panel"), home.printPanel());

    home.openSettings();
    ASSERT_TRUE(testutil::waitUntil([&] { return qobject_cast<SettingsPage*>(window.root->currentPage()); }));
    auto* settings = qobject_cast<SettingsPage*>(window.root->currentPage());
    testutil::pump(50);
    check(QStringLiteral("settings"), window.root);
    settings->resetLocalData();
    QDialog* clear = nullptr;
    ASSERT_TRUE(testutil::waitUntil([&] { return (clear = openDialog("clearLocalDataDialog")) != nullptr; }));
    testutil::pump(30);
    check(QStringLiteral("settings_clear_dialog"), clear);
    clear->done(0);
    settings->showAboutDialog();
    QDialog* about = nullptr;
    ASSERT_TRUE(testutil::waitUntil([&] { return (about = openDialog("aboutDialog")) != nullptr; }));
    testutil::pump(30);
    check(QStringLiteral("settings_about_dialog"), about);
    about->close();
    window.root->pop();

    home.openStarred();
    ASSERT_TRUE(testutil::waitUntil([&] { return window.root->pageCount() == 2; }));
    testutil::pump(200);
    check(QStringLiteral("starred"), window.root);
    window.root->pop();

    home.openStatistics();
    ASSERT_TRUE(testutil::waitUntil([&] { return window.root->pageCount() == 2; }));
    testutil::pump(50);
    check(QStringLiteral("stats"), window.root);
    window.root->pop();

    home.openFullscreenEditor(env.images().images().first().id);
    ASSERT_TRUE(testutil::waitUntil([&] { return qobject_cast<FullscreenImageEditor*>(window.root->currentPage()); }));
    // Its fade-in is over once the opacity effect goes.
    ASSERT_TRUE(testutil::waitUntil([&] { return !window.root->currentPage()->graphicsEffect(); }));
    check(QStringLiteral("editor"), window.root);
    window.root->pop();
    testutil::pump(20);

    // The designer's text tools: the add field with a typed text, then the
    // edit field of the selected text; the zoom badge over the canvas.
    auto& designer = *designers_.emplace_back(std::make_unique<FrameDesignerService>(&designStore_, designDir_.path()));
    auto* page = new FrameDesignerPage(&designer);
    window.root->push(page);
    designer.createNewProject(designer.availableTemplates().first());
    page->showElementsTab(false);
    ASSERT_TRUE(testutil::waitUntil([&] { return page->textTools() && page->canvas(); }));
    auto* field = page->textTools()->findChild<QPlainTextEdit*>(QStringLiteral("textField"));
    ASSERT_NE(field, nullptr);
    field->setPlainText(loc::tr("טקסט חדש"));
    testutil::pump(50);
    check(QStringLiteral("designer_add_text"), window.root);
    page->addTextToCanvas(loc::tr("טקסט חדש"), {}, 0, 0xFFFFFFFF);
    testutil::pump(50);
    check(QStringLiteral("designer_edit_text"), window.root);
    window.root->pop();
    testutil::pump(20);
  }

  starredtest::StarredEnv env;
  QTemporaryDir designDir_;
  PreferencesStore designStore_{designDir_.filePath("preferences.json")};
  // One per opening, made in the language of the moment as the program's is.
  std::vector<std::unique_ptr<FrameDesignerService>> designers_;
};

}  // namespace

TEST_F(Look, EveryTextStandsOutInBothThemesAndLanguages) {
  for (const bool dark : {false, true}) {
    for (const bool english : {false, true}) {
      const QString look = QStringLiteral("%1_%2").arg(english ? "en" : "he", dark ? "dark" : "light");
      SCOPED_TRACE(look.toStdString());
      LookWindow window(english, dark);
      forEachScreen(window, [&](const QString& name, QWidget* screen) {
        testutil::saveScreenshot(screen, QStringLiteral("look_%1_%2").arg(name, look));
        const QStringList faint = unreadable(screen);
        EXPECT_TRUE(faint.isEmpty()) << name.toStdString() << ": " << faint.join(QStringLiteral("; ")).toStdString();
      });
    }
  }
}

TEST_F(Look, LiveLanguageSwitchLeavesNoHebrewOnAnyScreen) {
  LookWindow window(false, false);
  ASSERT_FALSE(hebrewTexts(window.home().printPanel()).isEmpty());
  AppLocale::setEnglish(true);
  testutil::pump(50);
  forEachScreen(window, [&](const QString& name, QWidget* screen) {
    const QStringList left = hebrewTexts(screen);
    EXPECT_TRUE(left.isEmpty()) << name.toStdString() << ": " << left.join(QStringLiteral("; ")).toStdString();
  });
}

TEST_F(Look, LiveThemeSwitchKeepsEveryTextReadable) {
  const auto clock = testutil::ManualClock::installForApp();
  LookWindow window(false, false);
  // The collage stays open through the switch, its effects panel showing a photo's cell.
  if (!ServiceLocator::isRegistered<CollageService>()) ServiceLocator::registerSingleton(std::make_unique<CollageService>());
  auto* collage = new CollagePage();
  window.root->push(collage);
  auto& collageService = ServiceLocator::get<CollageService>();
  collageService.createNewProject(QStringLiteral("c"), collageService.currentProject()->size, 2, 2);
  collagetest::await(collageService.addPhotoToCell(0, 0, env.picture(QStringLiteral("collage"))));
  collageService.setSelectedCell(0, 0);
  collage->settingsSidebar()->findChild<QPushButton*>(QStringLiteral("openEffectsButton"))->click();
  ASSERT_TRUE(testutil::waitUntil([&] { return collage->effectsSidebar() && collage->effectsSidebar()->isVisible(); }));
  testutil::pump(CollageEffectsSidebar::kSlideMs + 100);

  window.theme.setThemeMode(ThemeModeSetting::Dark);
  ASSERT_TRUE(testutil::waitUntil([&] { return !window.root->isThemeAnimating(); }));
  clock->advance(PrintSidebar::kThemeSettleMs);
  testutil::pump(20);
  testutil::saveScreenshot(window.root, QStringLiteral("look_live_dark_collage"));
  const QStringList faintCollage = unreadable(window.root);
  EXPECT_TRUE(faintCollage.isEmpty()) << "collage: " << faintCollage.join(QStringLiteral("; ")).toStdString();
  // The strip's icons take the new theme's colour too.
  const QColor primary = AppTheme::of(collage).colors.primary;
  for (const char* name : {"layouts", "addPhotos", "exportCollage", "stripRowsPlus"}) {
    const QRgb ink = iconInk(collage->stripButton(QLatin1String(name)));
    // Within the rounding of the icon's soft edges.
    EXPECT_LE(std::max({std::abs(qRed(ink) - primary.red()), std::abs(qGreen(ink) - primary.green()),
                        std::abs(qBlue(ink) - primary.blue())}),
              3)
        << name << " " << QColor(ink).name().toStdString() << " for " << primary.name().toStdString();
  }
  window.root->pop();
  testutil::pump(20);

  forEachScreen(window, [&](const QString& name, QWidget* screen) {
    const QStringList faint = unreadable(screen);
    EXPECT_TRUE(faint.isEmpty()) << name.toStdString() << ": " << faint.join(QStringLiteral("; ")).toStdString();
  });
}

// At the start-up size and wider, in both languages: the control bar shows its
// whole row without a scroll bar, the status bar's counts are not cut, and the
// effects panel's controls stay inside its column.
TEST_F(Look, HomeBarsAndEffectsPanelFitTheWindowInBothLanguages) {
  for (const int width : {1200, 1280, 1600}) {
    for (const bool english : {false, true}) {
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(english ? "en" : "he").arg(width).toStdString());
      LookWindow window(english, false, width);
      HomePageState& home = window.home();
      home.toggleEffectsFromControlBar();
      testutil::pump(50);
      ASSERT_TRUE(testutil::waitUntil([&] { return home.effectsSidebar() && !home.effectsSidebar()->isSliding(); }));
      testutil::pump(50);
      testutil::saveScreenshot(window.root, QStringLiteral("look_fit_%1_%2").arg(english ? "en" : "he").arg(width));

      HomeControlBar* bar = home.controlBar();
      auto* scroll = bar->findChild<QScrollArea*>();
      ASSERT_NE(scroll, nullptr);
      EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
      for (QWidget* item : bar->rowItems()) {
        const QRect box(item->mapTo(bar, QPoint(0, 0)), item->size());
        EXPECT_GE(box.left(), 0) << item->objectName().toStdString();
        EXPECT_LE(box.right(), bar->width() - 1) << item->objectName().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(item); button && !button->text().isEmpty()) {
          EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
      }

      ElidedLabel* counts = home.statusBar()->countsLabel();
      ASSERT_NE(counts, nullptr);
      EXPECT_EQ(counts->shownText().toStdString(), counts->text().toStdString());

      EffectsSidebar* panel = home.effectsSidebar();
      auto* list = panel->findChild<QScrollArea*>();
      ASSERT_NE(list, nullptr);
      QWidget* viewport = list->viewport();
      for (QWidget* w : list->widget()->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(list->widget())) continue;
        const QRect box(w->mapTo(viewport, QPoint(0, 0)), w->size());
        EXPECT_GE(box.left(), 0) << w->metaObject()->className() << " " << w->objectName().toStdString();
        EXPECT_LE(box.right(), viewport->width() - 1) << w->metaObject()->className() << " " << w->objectName().toStdString();
      }
    }
  }
}
