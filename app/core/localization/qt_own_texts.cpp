/*
 * Keeps Qt's default locale and its Hebrew translator in step with the interface language.
 * follow() sets the locale on every call, loads the catalogue on the first Hebrew one, then
 * installs or removes the single translator. The destructor takes the same path with English, so
 * the translator is removed before it is destroyed.
 */
#include "app/core/localization/qt_own_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

#include "app/core/services/app_console.h"

namespace {

QLocale localeOf(bool english) {
  return english ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale(QLocale::Hebrew, QLocale::Israel);
}

}  // namespace

QtOwnTexts::~QtOwnTexts() { follow(true); }

void QtOwnTexts::follow(bool english) {
  const QLocale locale = localeOf(english);
  QLocale::setDefault(locale);
  if (!english && !tried_) {
    tried_ = true;
    // "qt" is Debian's catalogue of every Qt module's texts in one language.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    loaded_ = hebrew_.load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder);
    if (!loaded_)
      AppConsole::print(QStringLiteral("ERROR: Qt's Hebrew texts are missing in %1 (package qt6-translations-l10n); "
                                       "its dialogs stay in English")
                            .arg(folder));
  }
  const bool install = !english && loaded_;
  // Repeated calls for one language end here, so the translator is never installed twice.
  if (install == installed_) return;
  installed_ = install;
  if (install) {
    QCoreApplication::installTranslator(&hebrew_);
  } else {
    QCoreApplication::removeTranslator(&hebrew_);
  }
}
