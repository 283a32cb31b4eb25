/*
 * Holds the application's look, language and page stack together in one root widget. The central
 * step is rebuild: the constructor calls it once, and later theme and language signals lead back
 * to it; it picks the theme, sets the title and layout direction, and tells existing widgets when
 * the language has changed. A switch between light and dark runs through an animation that feeds
 * blended themes to applyTheme, while shown_ holds what is on screen. Pages live in a stacked
 * layout whose last entry is the top one, and a request to close the window is handed to the close
 * question.
 */
#include "app/startup/vexilo_pro_app.h"

#include <QApplication>
#include <QEvent>

#include "app/core/localization/app_locale.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/preferences_store.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/core/theme/app_style.h"
#include "app/core/theme/theme_service.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/home/presentation/home_page.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/features/printing/services/printing_service.h"
#include "app/shared/stored_data_notices.h"
#include "app/startup/unsaved_work_close_question.h"

VexiloProApp::VexiloProApp(ThemeService& themeService, QWidget* parent)
    : QWidget(parent),
      themeService_(themeService),
      pages_(new QStackedLayout(this)),
      closeQuestion_(new UnsavedWorkCloseQuestion(this)) {
  setObjectName(QStringLiteral("vexiloProApp"));
  pages_->setContentsMargins(0, 0, 0, 0);
  AppTheme::systemPrefersDark();  // notes the desktop's palette before ours replaces it

  animation_.setDuration(kThemeAnimationMs);
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  // Each step sets just the palette: at 100 of the 200 ms, t is 0.5 and the colours lie midway. A
  // new style sheet makes Qt restyle the widgets, which is costly, so that waits for the finish.
  connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& t) {
    shown_ = AppTheme::lerp(from_, target_, t.toDouble());
    applyTheme(shown_, false);
  });
  connect(&animation_, &QVariantAnimation::finished, this, [this] {
    shown_ = target_;
    applyTheme(shown_, true);
  });

  connect(&themeService_, &ThemeService::changed, this, &VexiloProApp::rebuild);
  connect(AppLocale::notifier(), &AppLocaleNotifier::isEnglishChanged, this, &VexiloProApp::rebuild);
  // Comes before the first page is made, so that the page is built with the theme, font and
  // language already in place.
  rebuild();
  push(makeRoute(QString::fromLatin1(kHomeRoute)));
  if (auto* store = ServiceLocator::tryGet<PreferencesStore>()) new StoredDataNotices(*store, this);
}

VexiloProApp::~VexiloProApp() { animation_.stop(); }

QWidget* VexiloProApp::makeRoute(const QString& route) {
  if (route == QLatin1String(kHomeRoute)) {
    if (ServiceLocator::isRegistered<ImageManager>() && ServiceLocator::isRegistered<FrameManager>() &&
        ServiceLocator::isRegistered<EffectsManager>() && ServiceLocator::isRegistered<PrintingService>() &&
        ServiceLocator::isRegistered<BackgroundPrintPreparer>() && ServiceLocator::isRegistered<PrintSourceProvider>()) {
      return new HomePage();
    }
    // Without the photo and print services (the root shown alone, in tests of
    // other screens) the home screen's place stays empty.
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("homeRoute"));
    return page;
  }
  return nullptr;
}

bool VexiloProApp::pushNamed(const QString& route) {
  QWidget* page = makeRoute(route);
  if (!page) return false;
  push(page);
  return true;
}

void VexiloProApp::push(QWidget* page) {
  pages_->addWidget(page);
  pages_->setCurrentWidget(page);
}

void VexiloProApp::pop() {
  if (pages_->count() <= 1) return;
  QWidget* top = pages_->widget(pages_->count() - 1);
  pages_->removeWidget(top);
  pages_->setCurrentIndex(pages_->count() - 1);
  top->hide();
  // Deletion is deferred, so that a handler inside the page which called pop can still return
  // through it.
  top->deleteLater();
  emit pagePopped();
}

void VexiloProApp::requestWindowClose() { closeQuestion_->requestClose(); }

QWidget* VexiloProApp::currentPage() const { return pages_->currentWidget(); }

void VexiloProApp::rebuild() {
  const ThemeMode mode = themeService_.themeMode();
  const bool dark = mode == ThemeMode::Dark || (mode == ThemeMode::System && AppTheme::systemPrefersDark());
  AppTheme target = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
  if (!built_) {
    AppStyle::install();
    shown_ = target;
    applyTheme(shown_, true);
    qApp->setFont(shown_.defaultFont());
  } else if (target.isDark() != target_.isDark()) {
    // The test looks at target_, the theme being headed for, so a language change in mid-animation
    // does not restart it. Starting from shown_ lets a switch reversed halfway go on from the
    // blended colours without a jump.
    animation_.stop();
    from_ = shown_;
    target_ = target;
    animation_.start();
  }
  target_ = target;

  setWindowTitle(QString::fromLatin1(kTitle));
  if (window() != this) window()->setWindowTitle(QString::fromLatin1(kTitle));

  const bool english = AppLocale::isEnglish();
  if (QGuiApplication::layoutDirection() != AppLocale::direction())
    QGuiApplication::setLayoutDirection(AppLocale::direction());
  if (!built_ || english != english_) {
    qtTexts_.follow(english);
    if (built_) {
      // Every screen sets its texts again in the new language, now.
      QEvent change(QEvent::LanguageChange);
      // Qt passes this event on from a widget to its children, dialogs included, so sending it to
      // windows that have a parent as well would deliver it to them twice.
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->parentWidget()) QCoreApplication::sendEvent(w, &change);
      }
    }
    // Qt announces a new catalogue later as well; once is enough.
    QCoreApplication::removePostedEvents(nullptr, QEvent::LanguageChange);
  }
  english_ = english;
  built_ = true;
}

void VexiloProApp::applyTheme(const AppTheme& theme, bool withStyleSheet) {
  QApplication::setPalette(theme.palette());
  if (withStyleSheet) qApp->setStyleSheet(theme.styleSheet());
  update();
}
