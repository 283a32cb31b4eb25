#include "app/core/localization/app_locale.h"

#include <QCoreApplication>

#include "app/core/services/preferences_store.h"
#include "app/core/services/service_locator.h"

namespace {

// The one process-wide language flag; tr() reads it on every call, so it is
// not looked up in the service registry.
struct LocaleState {
  bool english = false;
  AppLocaleNotifier notifier;
};

LocaleState& state() {
  static LocaleState* s = [] {
    auto* made = new LocaleState();  // outlives every screen; never torn down
    // Listeners live on the UI thread, even when a worker translated first.
    if (auto* app = QCoreApplication::instance()) made->notifier.moveToThread(app->thread());
    return made;
  }();
  return *s;
}

void setFlag(bool value) {
  auto& s = state();
  if (s.english == value) return;
  s.english = value;
  emit s.notifier.isEnglishChanged(value);
}

}  // namespace

bool AppLocale::isEnglish() { return state().english; }

Qt::LayoutDirection AppLocale::direction() { return isEnglish() ? Qt::LeftToRight : Qt::RightToLeft; }

AppLocaleNotifier* AppLocale::notifier() { return &state().notifier; }

void AppLocale::setEnglish(bool value) {
  setFlag(value);
  if (auto* store = ServiceLocator::tryGet<PreferencesStore>())
    store->setString(QString::fromLatin1(kPreferenceKey), value ? QStringLiteral("en") : QStringLiteral("he"));
}

void AppLocale::load() {
  const auto* store = ServiceLocator::tryGet<PreferencesStore>();
  const auto stored = store ? store->getString(QString::fromLatin1(kPreferenceKey)) : std::nullopt;
  setFlag(stored && *stored == QStringLiteral("en"));
}
