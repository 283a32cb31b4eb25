// The root component: carries the theme, the language and text direction, and
// the pages, starting with the home screen.
//
// It rebuilds whenever ThemeService or AppLocale::isEnglish changes:
//  - the theme goes to the whole application as palette and style sheet (a
//    change is animated over 200 ms); custom-painted widgets read it with
//    AppTheme::of(this) and repaint on QEvent::PaletteChange;
//  - the layout direction of the application follows AppLocale::direction();
//  - after a change of language every widget gets QEvent::LanguageChange:
//    screens set their texts again (through loc::tr) in changeEvent; Qt's
//    own texts and locale follow the language too.
#pragma once

#include <QPointer>
#include <QStackedLayout>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

#include "app/core/app_info.h"
#include "app/core/localization/qt_own_texts.h"
#include "app/core/navigation/page_navigator.h"
#include "app/core/navigation/window_close_guard.h"
#include "app/core/theme/app_theme.h"

class ThemeService;
class UnsavedWorkCloseQuestion;

class VexiloProApp : public QWidget, public AppThemeProvider, public PageNavigator, public WindowCloseGuard {
  Q_OBJECT
 public:
  static constexpr int kThemeAnimationMs = 200;
  static constexpr const char* kTitle = appinfo::kTitle;
  static constexpr const char* kHomeRoute = "/home";

  explicit VexiloProApp(ThemeService& themeService, QWidget* parent = nullptr);
  ~VexiloProApp() override;

  // The theme on screen now (between the two themes while a change animates).
  const AppTheme& appTheme() const override { return shown_; }
  bool isThemeAnimating() const { return animation_.state() == QAbstractAnimation::Running; }

  // Opens the page of a named route above the current one; false for a name
  // that is not a route.
  bool pushNamed(const QString& route);
  // Opens `page` above the current one; the root owns it from now on.
  void push(QWidget* page) override;
  // Closes the top page; the home screen stays.
  void pop() override;
  QWidget* currentPage() const override;
  int pageCount() const override { return pages_->count(); }

  // Asks first while the collage or the frame design holds work.
  void requestWindowClose() override;
  UnsavedWorkCloseQuestion* closeQuestion() const { return closeQuestion_; }

 signals:
  // After the top page was closed.
  void pagePopped();

 private:
  void rebuild();
  void applyTheme(const AppTheme& theme, bool withStyleSheet);
  static QWidget* makeRoute(const QString& route);

  ThemeService& themeService_;
  QStackedLayout* pages_;
  AppTheme shown_;
  AppTheme from_;
  AppTheme target_;
  QVariantAnimation animation_;
  QtOwnTexts qtTexts_;
  UnsavedWorkCloseQuestion* closeQuestion_;
  bool built_ = false;
  bool english_ = false;
};
