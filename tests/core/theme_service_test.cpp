/*
 * Follows the theme setting between ThemeService and the preferences store: read in init, written
 * by setThemeMode, and announced through the changed signal. A spy on that signal separates a
 * setting that was stored and applied from one that was ignored. One test leaves init out, to see
 * what a service without a store does.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/core/localization/app_locale.h"
#include "app/core/services/preferences_store.h"
#include "app/core/theme/theme_service.h"
#include "tests/core/core_test_util.h"

TEST(ThemeService, InitReadsTheStoredSetting) {
  struct Case {
    const char* json;  // the whole preferences file
    ThemeModeSetting setting;
    // A stored string brings one notification even when it yields System, the setting a service
    // already has without init. A missing key or a value of another kind brings none.
    int notifications;
  } cases[] = {
      {R"({"theme_mode": "light"})", ThemeModeSetting::Light, 1},
      {R"({"theme_mode": "dark"})", ThemeModeSetting::Dark, 1},
      {R"({"theme_mode": "Dark"})", ThemeModeSetting::System, 1},  // exact words only
      {R"({"theme_mode": "system"})", ThemeModeSetting::System, 1},
      {R"({"theme_mode": "sepia"})", ThemeModeSetting::System, 1},
      {R"({})", ThemeModeSetting::System, 0},                       // missing: unchanged, nobody told
      {R"({"theme_mode": 2})", ThemeModeSetting::System, 0},        // wrong kind: as missing, no failure
      {R"({"theme_mode": ["dark"]})", ThemeModeSetting::System, 0},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    QFile f(dir.filePath("p.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.json);
    // Closing writes the buffered text to disk before the store is given the file name.
    f.close();
    PreferencesStore store(f.fileName());
    ThemeService service;
    // Attached before init, otherwise the signal sent during init would not be counted.
    QSignalSpy changed(&service, &ThemeService::changed);
    EXPECT_NO_THROW(service.init(&store));
    EXPECT_EQ(service.themeSetting(), c.setting) << c.json;
    EXPECT_EQ(changed.count(), c.notifications) << c.json;
  }
}

TEST(ThemeService, SetThemeModeStoresAndNotifiesOnlyOnChange) {
  QTemporaryDir dir;
  PreferencesStore store(dir.filePath("p.json"));
  ThemeService service;
  service.init(&store);
  QSignalSpy changed(&service, &ThemeService::changed);

  service.setThemeMode(ThemeModeSetting::System);  // already current
  EXPECT_EQ(changed.count(), 0);
  // Choosing the current setting writes nothing either, so the key is still missing after the
  // call.
  EXPECT_FALSE(store.contains("theme_mode"));

  service.setThemeMode(ThemeModeSetting::Dark);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(service.themeMode(), ThemeMode::Dark);
  EXPECT_EQ(store.getString("theme_mode"), "dark");

  service.setThemeMode(ThemeModeSetting::System);
  EXPECT_EQ(service.themeMode(), ThemeMode::System);
  // A second service on the same store has to get the setting from what the first one left there.
  ThemeService reread;
  reread.init(&store);
  EXPECT_EQ(reread.themeSetting(), ThemeModeSetting::System);
}

TEST(ThemeService, ChoiceBeforeInitIsAnnouncedButNotStored) {
  // Without init there is no store, yet the choice takes effect and is signalled.
  ThemeService service;
  QSignalSpy changed(&service, &ThemeService::changed);
  service.setThemeMode(ThemeModeSetting::Light);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(service.themeMode(), ThemeMode::Light);
}

TEST(ThemeService, SettingNamesAndWords) {
  coretest::CleanState clean;
  EXPECT_EQ(toString(ThemeModeSetting::Dark), "ThemeModeSetting.dark");
  EXPECT_EQ(storedWord(ThemeModeSetting::Light), "light");
  EXPECT_EQ(displayName(ThemeModeSetting::System), QString::fromUtf8("אוטומטי"));
  // The display name follows the language at the time of the call: the same setting gave Hebrew
  // text just above and gives English from here on.
  AppLocale::setEnglish(true);
  EXPECT_EQ(displayName(ThemeModeSetting::System), "Automatic");
  EXPECT_EQ(description(ThemeModeSetting::Dark), "Always dark mode");
}
