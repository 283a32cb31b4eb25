/*
 * Derives both themes from one seed colour and turns them into what Qt needs: a palette, a style
 * sheet and fonts. build() fills a colour scheme by picking tones by role, then gives the text
 * styles their sizes and the scheme's text colour; lerp() blends two finished themes for a
 * transition. Widgets reach the current theme through AppTheme::of, which relies on a list that
 * providers join when constructed and leave when destroyed.
 */
#include "app/core/theme/app_theme.h"

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/theme/tonal_palette.h"
#include "base/desktop_color_scheme.h"

namespace {

QString css(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Blends each channel, alpha included, and rounds it: 200 towards 100 at t = 0.25 gives 175. t has
// to stay within 0 to 1, since beyond it a channel can leave the range QColor accepts.
QColor mix(const QColor& a, const QColor& b, double t) {
  auto ch = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()), ch(a.alpha(), b.alpha()));
}

TextStyle style(int size, int weight, const QColor& color, double opacity = 1.0) {
  return TextStyle{size, weight, opacity, color};
}

// Every colour role of a scheme, for blending two schemes.
template <class F>
void forEachColor(ColorScheme& s, const ColorScheme& a, const ColorScheme& b, F f) {
  // A colour added to ColorScheme must be added here as well; otherwise lerp leaves it at the
  // value of the nearer theme and it jumps halfway through a transition.
  QColor ColorScheme::*roles[] = {
      &ColorScheme::primary, &ColorScheme::onPrimary, &ColorScheme::primaryContainer,
      &ColorScheme::onPrimaryContainer, &ColorScheme::secondary, &ColorScheme::onSecondary,
      &ColorScheme::secondaryContainer, &ColorScheme::onSecondaryContainer, &ColorScheme::tertiary,
      &ColorScheme::onTertiary, &ColorScheme::tertiaryContainer, &ColorScheme::onTertiaryContainer,
      &ColorScheme::error, &ColorScheme::onError, &ColorScheme::errorContainer, &ColorScheme::onErrorContainer,
      &ColorScheme::surface, &ColorScheme::onSurface, &ColorScheme::onSurfaceVariant,
      &ColorScheme::surfaceContainerLowest, &ColorScheme::surfaceContainerLow, &ColorScheme::surfaceContainer,
      &ColorScheme::surfaceContainerHigh, &ColorScheme::surfaceContainerHighest, &ColorScheme::outline,
      &ColorScheme::outlineVariant, &ColorScheme::shadow, &ColorScheme::scrim, &ColorScheme::inverseSurface,
      &ColorScheme::onInverseSurface, &ColorScheme::inversePrimary};
  for (auto role : roles) s.*role = f(a.*role, b.*role);
}

// The text styles whose colours lerp blends; a style added to TextTheme belongs here too.
TextStyle TextTheme::*const kTextRoles[] = {
    &TextTheme::displayLarge, &TextTheme::displayMedium, &TextTheme::displaySmall, &TextTheme::headlineLarge,
    &TextTheme::headlineMedium, &TextTheme::headlineSmall, &TextTheme::titleLarge, &TextTheme::titleMedium,
    &TextTheme::titleSmall, &TextTheme::bodyLarge, &TextTheme::bodyMedium, &TextTheme::bodySmall,
    &TextTheme::labelLarge, &TextTheme::labelMedium, &TextTheme::labelSmall};

}  // namespace

// Only the hue of the seed is used: the numbers paired with it are fixed, so two seeds of the same
// hue give the same scheme. The error roles come from their own colour.
ColorScheme ColorScheme::fromSeed(const QColor& seed, bool dark, const QColor& errorColor) {
  const TonalPalette source = TonalPalette::fromColor(seed);
  // The third palette sits 60 degrees further round the hue circle, and fmod wraps it: a hue of
  // 330 gives 390, hence 30.
  const TonalPalette p(source.hue(), 36), s(source.hue(), 16), t(std::fmod(source.hue() + 60.0, 360.0), 24);
  const TonalPalette n(source.hue(), 6), nv(source.hue(), 8);
  const TonalPalette e = TonalPalette::fromColor(errorColor);
  ColorScheme c;
  c.dark = dark;
  // Tones of the Material Design 3 roles, light / dark.
  auto tone = [dark](const TonalPalette& pal, double light, double darkTone) {
    // Each role names its tone for light first and for dark second. A colour and the one drawn on
    // it take tones far apart, such as 40 and 100 for primary and onPrimary in light, 80 and 20 in
    // dark.
    return pal.tone(dark ? darkTone : light);
  };
  c.primary = tone(p, 40, 80);
  c.onPrimary = tone(p, 100, 20);
  c.primaryContainer = tone(p, 90, 30);
  c.onPrimaryContainer = tone(p, 10, 90);
  c.secondary = tone(s, 40, 80);
  c.onSecondary = tone(s, 100, 20);
  c.secondaryContainer = tone(s, 90, 30);
  c.onSecondaryContainer = tone(s, 10, 90);
  c.tertiary = tone(t, 40, 80);
  c.onTertiary = tone(t, 100, 20);
  c.tertiaryContainer = tone(t, 90, 30);
  c.onTertiaryContainer = tone(t, 10, 90);
  // The given colour goes in unchanged in both modes; only its companion roles are toned.
  c.error = errorColor;
  c.onError = tone(e, 100, 20);
  c.errorContainer = tone(e, 90, 30);
  c.onErrorContainer = tone(e, 10, 90);
  c.surface = tone(n, 98, 6);
  c.onSurface = tone(n, 10, 90);
  c.onSurfaceVariant = tone(nv, 30, 80);
  c.surfaceContainerLowest = tone(n, 100, 4);
  c.surfaceContainerLow = tone(n, 96, 10);
  c.surfaceContainer = tone(n, 94, 12);
  c.surfaceContainerHigh = tone(n, 92, 17);
  c.surfaceContainerHighest = tone(n, 90, 22);
  c.outline = tone(nv, 50, 60);
  c.outlineVariant = tone(nv, 80, 30);
  c.shadow = QColor(0, 0, 0);
  c.scrim = QColor(0, 0, 0);
  c.inverseSurface = tone(n, 20, 90);
  c.onInverseSurface = tone(n, 95, 20);
  // The tones of primary the other way round, because this colour is shown on inverseSurface,
  // which is dark in the light theme and light in the dark one.
  c.inversePrimary = tone(p, 80, 40);
  return c;
}

// Starts from the application's default font, so the family is inherited and only size and weight
// are set.
QFont TextStyle::font() const {
  QFont f;
  f.setPixelSize(size);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

QColor TextStyle::paintColor() const { return AppTheme::withOpacity(color, opacity); }

// Multiplies the alpha the colour already has instead of replacing it: 0.5 applied to a
// half-transparent colour leaves 0.25.
QColor AppTheme::withOpacity(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

AppTheme AppTheme::lightTheme() { return build(false); }
AppTheme AppTheme::darkTheme() { return build(true); }

// The dark flag affects only the colours. Sizes, weights and opacities are the same in both
// themes, which is why lerp between them has only colours to blend.
AppTheme AppTheme::build(bool dark) {
  AppTheme theme;
  theme.colors = ColorScheme::fromSeed(QColor::fromRgb(kSeedColor), dark, QColor::fromRgb(kErrorColor));
  const QColor on = theme.colors.onSurface;
  TextTheme& t = theme.text;
  t.displayLarge = style(57, 400, on);
  t.displayMedium = style(45, 400, on);
  t.displaySmall = style(36, 400, on);
  t.headlineLarge = style(32, 600, on);
  t.headlineMedium = style(28, 600, on);
  t.headlineSmall = style(24, 600, on);
  t.titleLarge = style(22, 500, on);
  t.titleMedium = style(16, 500, on);
  t.titleSmall = style(14, 500, on);
  t.bodyLarge = style(16, 400, on);
  t.bodyMedium = style(14, 400, on);
  t.bodySmall = style(12, 400, on, 0.8);
  t.labelLarge = style(14, 500, on);
  t.labelMedium = style(12, 500, on);
  t.labelSmall = style(11, 500, on, 0.8);
  return theme;
}

AppTheme AppTheme::lerp(const AppTheme& a, const AppTheme& b, double t) {
  // What is not blended, such as the dark flag, comes whole from the nearer theme and switches at
  // t = 0.5, where b is taken.
  AppTheme out = t < 0.5 ? a : b;
  forEachColor(out.colors, a.colors, b.colors, [t](const QColor& x, const QColor& y) { return mix(x, y, t); });
  for (auto role : kTextRoles) (out.text.*role).color = mix((a.text.*role).color, (b.text.*role).color, t);
  return out;
}

namespace {

// Living providers, oldest first. Only the UI thread makes and reads them.
std::vector<const AppThemeProvider*>& providers() {
  // Created at the first call, so the list exists before the first provider adds itself.
  static std::vector<const AppThemeProvider*> list;
  return list;
}

}  // namespace

// Runs before the derived class is constructed, when appTheme() cannot be answered yet; nothing
// may look up a theme through this provider until that class is ready.
AppThemeProvider::AppThemeProvider() { providers().push_back(this); }

// Removes by value, so providers may be destroyed in any order and newest() falls back to the
// latest one left.
AppThemeProvider::~AppThemeProvider() { std::erase(providers(), this); }

const AppThemeProvider* AppThemeProvider::newest() { return providers().empty() ? nullptr : providers().back(); }

// The returned reference belongs to the provider that was found, so it should be read afresh
// rather than kept across theme changes. A null widget skips the walk and goes straight to the
// fallbacks.
const AppTheme& AppTheme::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    // The provider is a separate base class beside QWidget, so reaching it takes a dynamic_cast
    // across the object.
    if (const auto* provider = dynamic_cast<const AppThemeProvider*>(w)) return provider->appTheme();
  }
  // Widgets made before they are placed under the root, and windows of their
  // own, show the theme the application shows.
  if (const AppThemeProvider* provider = AppThemeProvider::newest()) return provider->appTheme();
  // Static, so that the reference handed out outlives the call.
  static const AppTheme fallback = lightTheme();
  return fallback;
}

// The desktop setting is read on every call, but the palette is examined once, the first time that
// setting is unavailable, and the answer is kept. That first time has to come before the
// application sets its own palette, or its own colours would be judged.
bool AppTheme::systemPrefersDark() {
  if (auto dark = base::readDesktopPrefersDark()) return *dark;
  // The palette Qt chose before the application set its own.
  static const bool paletteIsDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
  return paletteIsDark;
}

TextStyle AppTheme::appBarTitle() const { return style(20, 600, colors.onSurface); }

namespace {

// The relative luminance of an sRGB colour.
double luminance(const QColor& c) {
  // Undoes the sRGB transfer curve, which is linear near black and a power curve above, because
  // luminance is a sum of linear light.
  auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  // The weights add up to 1, so white gives 1 and black 0. Alpha plays no part.
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

double AppTheme::contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter; black and white
  // give 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor AppTheme::readableOn(const QColor& background, const QColor& preferred) {
  if (contrastRatio(background, preferred) >= 4.5) return preferred;
  const QColor black(0, 0, 0), white(255, 255, 255);
  // One of the two always reaches 4.5: even on the background where they are equal, each has a
  // ratio of the square root of 21, about 4.58.
  return contrastRatio(background, white) >= contrastRatio(background, black) ? white : black;
}

TextStyle AppTheme::messageBarText() const { return style(12, 400, colors.onInverseSurface); }

// AppStyle takes its check box colours from here: Highlight, HighlightedText, PlaceholderText and
// the disabled Text, so changing those roles changes the boxes too.
QPalette AppTheme::palette() const {
  const ColorScheme& c = colors;
  QPalette p;
  p.setColor(QPalette::Window, c.surface);
  p.setColor(QPalette::WindowText, c.onSurface);
  p.setColor(QPalette::Base, c.surface);
  p.setColor(QPalette::AlternateBase, c.surfaceContainer);
  p.setColor(QPalette::ToolTipBase, c.inverseSurface);
  p.setColor(QPalette::ToolTipText, c.onInverseSurface);
  p.setColor(QPalette::PlaceholderText, c.onSurfaceVariant);
  p.setColor(QPalette::Text, c.onSurface);
  p.setColor(QPalette::Button, c.surfaceContainerLow);
  p.setColor(QPalette::ButtonText, c.primary);
  p.setColor(QPalette::BrightText, c.error);
  p.setColor(QPalette::Light, c.surfaceContainerLowest);
  p.setColor(QPalette::Midlight, c.surfaceContainerHigh);
  p.setColor(QPalette::Mid, c.outlineVariant);
  p.setColor(QPalette::Dark, c.outline);
  p.setColor(QPalette::Shadow, c.shadow);
  p.setColor(QPalette::Highlight, c.primary);
  p.setColor(QPalette::HighlightedText, c.onPrimary);
  p.setColor(QPalette::Link, c.primary);
  p.setColor(QPalette::LinkVisited, c.tertiary);
  const QColor disabled = withOpacity(c.onSurface, 0.38);
  // setColor without a group writes to all groups, so the disabled colours must be set after the
  // general ones or they would be overwritten.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabled);
  return p;
}

// Builds the sheet from this theme's colours as fixed text, so a changed theme needs a newly built
// sheet. Some sizes depend on each other: the slider handle's margin of -8 lets it stand out on
// both sides of the 4 px groove, 4 + 8 + 8 = 20, its full height.
QString AppTheme::styleSheet() const {
  const ColorScheme& c = colors;
  const QString fieldBackground = css(withOpacity(c.surfaceContainerHighest, 0.3));
  // The same strength as the disabled text in palette(), so styled and unstyled widgets match.
  const QString disabledText = css(withOpacity(c.onSurface, 0.38));
  QString s;
  // Buttons: raised unless a variant is set; all with corners of 8.
  s += QStringLiteral(
           "QPushButton { border: none; border-radius: %1px; padding: 8px 20px; min-height: 24px;"
           " background: %2; color: %3; font-weight: 500; }"
           "QPushButton:hover { background: %4; }"
           "QPushButton:pressed { background: %5; }"
           "QPushButton:disabled { background: %6; color: %7; }")
           .arg(kButtonRadius)
           .arg(css(c.surfaceContainerLow), css(c.primary), css(mix(c.surfaceContainerLow, c.primary, 0.08)),
                css(mix(c.surfaceContainerLow, c.primary, 0.12)), css(withOpacity(c.onSurface, 0.12)), disabledText);
  // The selectors match the dynamic property "variant". Qt evaluates it when the widget is
  // polished, so changing it later needs the widget to be polished again. Filled buttons shift
  // towards their text colour on hover, while the transparent ones get a faint tint of primary.
  s += QStringLiteral(
           "QPushButton[variant=\"filled\"] { background: %1; color: %2; }"
           "QPushButton[variant=\"filled\"]:hover { background: %3; }"
           "QPushButton[variant=\"outlined\"] { background: transparent; border: 1px solid %4; }"
           "QPushButton[variant=\"outlined\"]:hover, QPushButton[variant=\"text\"]:hover { background: %5; }"
           "QPushButton[variant=\"text\"] { background: transparent; padding: 8px 12px; }"
           "QPushButton[variant=\"outlined\"]:disabled, QPushButton[variant=\"text\"]:disabled"
           " { background: transparent; }")
           .arg(css(c.primary), css(c.onPrimary), css(mix(c.primary, c.onPrimary, 0.08)), css(c.outline),
                css(withOpacity(c.primary, 0.08)));
  // Text fields: filled, outlined at half strength, primary when focused.
  const QString fields = QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox");
  // Each arg call fills the lowest markers still open, so the chain must follow their order: three
  // strings take %1 to %3, the radius %4, and the last three %5 to %7.
  s += QStringLiteral(
           "%1 { background: %2; border: 1px solid %3; border-radius: %4px; padding: 6px 10px; color: %5;"
           " selection-background-color: %6; selection-color: %7; }")
           .arg(fields, fieldBackground, css(withOpacity(c.outline, 0.5)))
           .arg(kTextFieldRadius)
           .arg(css(c.onSurface), css(c.primary), css(c.onPrimary));
  // The border grows by 1 px and the padding shrinks by 1 px, 1 + 6 = 2 + 5 and 1 + 10 = 2 + 9, so
  // the text does not move when the field gains focus.
  s += QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus,"
                      " QDoubleSpinBox:focus, QComboBox:focus { border: 2px solid %1; padding: 5px 9px; }")
           .arg(css(c.primary));
  // The disabled border is transparent rather than absent, so the field keeps its size.
  s += QStringLiteral("QLineEdit[error=\"true\"], QPlainTextEdit[error=\"true\"], QTextEdit[error=\"true\"]"
                      " { border: 1px solid %1; }"
                      "QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QSpinBox:disabled,"
                      " QDoubleSpinBox:disabled, QComboBox:disabled { border: 1px solid transparent; color: %2; }")
           .arg(css(c.error), disabledText);
  // Sliders: primary track and thumb over an outline-coloured track.
  s += QStringLiteral(
           "QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
           "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
           "QSlider::add-page:horizontal { height: 4px; border-radius: 2px; background: %1; }"
           "QSlider::handle:horizontal { background: %2; width: 20px; height: 20px; margin: -8px 0;"
           " border-radius: 10px; }")
           .arg(css(sliderInactiveTrack()), css(c.primary));
  // Dividers.
  s += QStringLiteral("QFrame[frameShape=\"4\"] { border: none; background: %1; min-height: 1px; max-height: 1px; }"
                      "QFrame[frameShape=\"5\"] { border: none; background: %1; min-width: 1px; max-width: 1px; }")
           .arg(css(dividerColor()));
  // Uses the same inverse pair as the tooltip roles in palette().
  s += QStringLiteral("QToolTip { background: %1; color: %2; border: none; padding: 4px 8px; }")
           .arg(css(c.inverseSurface), css(c.onInverseSurface));
  return s;
}
