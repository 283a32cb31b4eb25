// The interface language (Hebrew or English) and the text direction it sets.
#pragma once

#include <QObject>
#include <Qt>

// Announces changes of AppLocale::isEnglish.
class AppLocaleNotifier : public QObject {
  Q_OBJECT
 signals:
  void isEnglishChanged(bool isEnglish);
};

class AppLocale {
 public:
  AppLocale() = delete;

  // False (Hebrew) until load() or setEnglish(true).
  static bool isEnglish();
  // Right to left unless English.
  static Qt::LayoutDirection direction();
  // Emits isEnglishChanged whenever the flag changes.
  static AppLocaleNotifier* notifier();

  // Switches the language (notifying only on a change) and stores the choice
  // as `app_language` ("en" or "he") in the registered preferences store, also
  // when it did not change. Without a store nothing is stored.
  static void setEnglish(bool value);
  // Restores the stored choice: English exactly when `app_language` is "en";
  // anything else, or no store, gives Hebrew.
  static void load();

  static constexpr const char* kPreferenceKey = "app_language";
};
