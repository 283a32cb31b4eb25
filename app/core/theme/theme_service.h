// The operator's appearance choice (automatic, light or dark), stored as
// `theme_mode` and announced to the root component.
#pragma once

#include <QObject>
#include <QString>

class PreferencesStore;

// In this order: the settings card lists them so.
enum class ThemeModeSetting { System, Light, Dark };

// The word stored under `theme_mode`: "system", "light" or "dark".
QString storedWord(ThemeModeSetting setting);
// "ThemeModeSetting." and the value's name.
QString toString(ThemeModeSetting setting);
// Translated through loc::tr.
QString displayName(ThemeModeSetting setting);
QString description(ThemeModeSetting setting);

// The theme the window shows: following the desktop, or always light or dark.
enum class ThemeMode { System, Light, Dark };

class ThemeService : public QObject {
  Q_OBJECT
 public:
  explicit ThemeService(ThemeModeSetting setting = ThemeModeSetting::System, QObject* parent = nullptr);

  // Takes the store and reads `theme_mode`: "light" and "dark" select those,
  // any other text selects automatic, and then listeners are notified. A
  // missing key, or a value that is not a text, leaves the setting as it is.
  void init(PreferencesStore* store);

  ThemeModeSetting themeSetting() const { return setting_; }
  ThemeMode themeMode() const;

  // Nothing happens for the current setting. Otherwise the setting changes, is
  // stored when the store is known, and listeners are notified.
  void setThemeMode(ThemeModeSetting setting);

  static constexpr const char* kPreferenceKey = "theme_mode";

 signals:
  void changed();

 private:
  ThemeModeSetting setting_;
  PreferencesStore* store_ = nullptr;
};
