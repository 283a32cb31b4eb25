#include <gtest/gtest.h>

#include <QWidget>

#include "app/core/theme/app_theme.h"
#include "app/core/theme/tonal_palette.h"

TEST(AppTheme, SchemeFromTheSeed) {
  const AppTheme light = AppTheme::lightTheme();
  const AppTheme dark = AppTheme::darkTheme();
  EXPECT_FALSE(light.isDark());
  EXPECT_TRUE(dark.isDark());
  EXPECT_EQ(light.colors.error, QColor(0xB0, 0x00, 0x20));
  EXPECT_EQ(dark.colors.error, QColor(0xB0, 0x00, 0x20));
  // Light: dark text on a light surface, and the reverse.
  EXPECT_GT(light.colors.surface.lightness(), 230);
  EXPECT_LT(light.colors.onSurface.lightness(), 50);
  EXPECT_LT(dark.colors.surface.lightness(), 30);
  EXPECT_GT(dark.colors.onSurface.lightness(), 200);
  // The primary colour is a blue of the seed's hue.
  for (const AppTheme* t : {&light, &dark}) {
    const int hue = t->colors.primary.hslHue();
    EXPECT_GT(hue, 195) << hue;
    EXPECT_LT(hue, 230) << hue;
  }
  // A tone is its lightness: tone 0 is black, 100 white, 50 mid-grey-ish.
  const TonalPalette p = TonalPalette::fromColor(QColor(0x21, 0x96, 0xF3));
  EXPECT_EQ(p.tone(0), QColor(0, 0, 0));
  EXPECT_EQ(p.tone(100), QColor(255, 255, 255));
  EXPECT_NEAR(TonalPalette::fromColor(p.tone(50)).chroma(), p.chroma(), 25);
}

TEST(AppTheme, TextStylesAtFixedPixelSizes) {
  const AppTheme t = AppTheme::lightTheme();
  const std::tuple<const TextStyle*, int, int, double> styles[] = {
      {&t.text.displayLarge, 57, 400, 1.0}, {&t.text.headlineSmall, 24, 600, 1.0}, {&t.text.titleMedium, 16, 500, 1.0},
      {&t.text.bodyMedium, 14, 400, 1.0},   {&t.text.bodySmall, 12, 400, 0.8},     {&t.text.labelSmall, 11, 500, 0.8},
  };
  for (const auto& [style, size, weight, opacity] : styles) {
    EXPECT_EQ(style->font().pixelSize(), size);
    EXPECT_EQ(style->font().weight(), weight);
    EXPECT_DOUBLE_EQ(style->opacity, opacity);
    EXPECT_EQ(style->color, t.colors.onSurface);
  }
  EXPECT_EQ(t.appBarTitle().size, 20);
  EXPECT_EQ(t.messageBarText().color, t.colors.onInverseSurface);
}

TEST(AppTheme, LerpBlendsAndOfFindsTheProvider) {
  const AppTheme light = AppTheme::lightTheme(), dark = AppTheme::darkTheme();
  EXPECT_EQ(AppTheme::lerp(light, dark, 0).colors.surface, light.colors.surface);
  EXPECT_EQ(AppTheme::lerp(light, dark, 1).colors.surface, dark.colors.surface);
  const QColor mid = AppTheme::lerp(light, dark, 0.5).colors.surface;
  EXPECT_GT(mid.lightness(), dark.colors.surface.lightness());
  EXPECT_LT(mid.lightness(), light.colors.surface.lightness());

  struct Provider : QWidget, AppThemeProvider {
    explicit Provider(bool dark) : theme(dark ? AppTheme::darkTheme() : AppTheme::lightTheme()) {}
    AppTheme theme;
    const AppTheme& appTheme() const override { return theme; }
  };
  QWidget loose;
  {
    Provider provider(true);
    QWidget child(&provider);
    QWidget grandChild(&child);
    EXPECT_TRUE(AppTheme::of(&grandChild).isDark());
    // A widget not (yet) under the root, such as a page being built or a
    // dialog over the window, shows the theme the root shows.
    EXPECT_TRUE(AppTheme::of(&loose).isDark());
    {
      Provider newer(false);
      EXPECT_FALSE(AppTheme::of(&loose).isDark());
      EXPECT_TRUE(AppTheme::of(&grandChild).isDark());  // its own ancestor first
    }
    EXPECT_TRUE(AppTheme::of(&loose).isDark());
  }
  EXPECT_FALSE(AppTheme::of(&loose).isDark());
}
