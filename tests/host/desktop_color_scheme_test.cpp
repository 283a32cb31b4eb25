/*
 * Checks how base::readDesktopPrefersDark turns a GTK settings.ini or the GTK_THEME variable into
 * dark, light or no answer. Each case gets a fresh folder, so no case sees the file of the one
 * before.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "base/desktop_color_scheme.h"
#include "tests/support/test_util.h"

TEST(DesktopColorScheme, ReadsGtkSettings) {
  struct Case {
    const char* file;  // nullptr: no settings file
    // nullopt means that nothing stated a preference, which the test keeps apart from false, an
    // explicit 0.
    std::optional<bool> dark;
  } cases[] = {
      {nullptr, std::nullopt},
      {"[Settings]\ngtk-application-prefer-dark-theme=1\n", true},
      {"[Settings]\ngtk-application-prefer-dark-theme = true\n", true},
      {"[Settings]\ngtk-application-prefer-dark-theme=0\n", false},
      {"[Settings]\ngtk-theme-name=Adwaita-dark\n", true},
      {"[Settings]\ngtk-font-name=Sans 10\n", std::nullopt},
  };
  testutil::ScopedEnv noTheme("GTK_THEME", "");
  for (const auto& c : cases) {
    QTemporaryDir dir;
    const std::filesystem::path home = dir.path().toStdString();
    if (c.file) {
      std::filesystem::create_directories(home / "gtk-3.0");
      std::ofstream(home / "gtk-3.0" / "settings.ini") << c.file;
    }
    EXPECT_EQ(base::readDesktopPrefersDark(home), c.dark) << (c.file ? c.file : "none");
  }
  // The folder does not exist, so no settings file can supply this answer: it has to come from the
  // variable.
  testutil::ScopedEnv dark("GTK_THEME", "Adwaita:dark");
  EXPECT_EQ(base::readDesktopPrefersDark(std::filesystem::path("/nonexistent")), true);
}
