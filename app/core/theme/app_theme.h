// The light and dark themes of the application: colours, text styles and the
// component settings, as Qt palettes and style sheets for the root component
// and as values for custom-painted widgets (AppTheme::of(this)).
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

// The colour roles of a Material Design 3 scheme.
struct ColorScheme {
  bool dark = false;
  QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
  QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  QColor error, onError, errorContainer, onErrorContainer;
  QColor surface, onSurface, onSurfaceVariant;
  QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
      surfaceContainerHighest;
  QColor outline, outlineVariant, shadow, scrim;
  QColor inverseSurface, onInverseSurface, inversePrimary;

  // The tonal-spot scheme of an opaque seed colour, with `error` fixed.
  static ColorScheme fromSeed(const QColor& seed, bool dark, const QColor& error);
};

// Sizes are logical pixels: text does not follow the system's text scaling.
struct TextStyle {
  int size = 14;
  int weight = 400;
  double opacity = 1.0;
  QColor color;

  QFont font() const;
  // `color` at the style's opacity.
  QColor paintColor() const;
};

struct TextTheme {
  TextStyle displayLarge, displayMedium, displaySmall;
  TextStyle headlineLarge, headlineMedium, headlineSmall;
  TextStyle titleLarge, titleMedium, titleSmall;
  TextStyle bodyLarge, bodyMedium, bodySmall;
  TextStyle labelLarge, labelMedium, labelSmall;
};

class AppTheme {
 public:
  static constexpr QRgb kSeedColor = 0xFF2196F3;
  static constexpr QRgb kErrorColor = 0xFFB00020;
  // The orange of a notice that something was left out.
  static constexpr QRgb kWarningColor = 0xFFFF9800;

  // The contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
  static double contrastRatio(const QColor& a, const QColor& b);
  // `preferred`, or black or white when `preferred` does not read on `background` (under 4.5:1).
  static QColor readableOn(const QColor& background, const QColor& preferred);

  // A fresh theme on every call.
  static AppTheme lightTheme();
  static AppTheme darkTheme();
  // Colours blended from `a` (t = 0) to `b` (t = 1), for theme changes.
  static AppTheme lerp(const AppTheme& a, const AppTheme& b, double t);

  // The theme shown around `widget`: that of the nearest ancestor that is an
  // AppThemeProvider (the root component); for a widget outside it (one still
  // being built before it is placed, a dialog over the window) that of the
  // newest living provider; else the light theme.
  static const AppTheme& of(const QWidget* widget);
  // Whether the desktop asks for dark: its GTK setting, else the palette Qt
  // started with.
  static bool systemPrefersDark();

  static QColor withOpacity(QColor color, double opacity);

  ColorScheme colors;
  TextTheme text;

  // Component settings, the same in both themes.
  static constexpr int kAppBarElevation = 0;
  static constexpr int kCardRadius = 12;
  static constexpr int kCardElevation = 2;
  static constexpr int kButtonRadius = 8;
  static constexpr int kRaisedButtonElevation = 2;
  static constexpr int kTextFieldRadius = 8;
  static constexpr int kIconSize = 24;
  static constexpr int kDividerThickness = 1;
  static constexpr int kDialogRadius = 28;
  static constexpr int kMessageBarWidth = 320;
  static constexpr int kMessageBarRadius = 8;

  bool isDark() const { return colors.dark; }
  TextStyle appBarTitle() const;   // 20, weight 600, on-surface; centred
  TextStyle messageBarText() const;  // 12, inverse-surface text colour
  QColor cardColor() const { return colors.surface; }
  QColor dialogBackground() const { return colors.surfaceContainerHigh; }
  QColor dividerColor() const { return withOpacity(colors.outline, 0.2); }
  QColor iconColor() const { return colors.onSurface; }
  QColor sliderInactiveTrack() const { return withOpacity(colors.outline, 0.3); }
  QColor sliderOverlay() const { return withOpacity(colors.primary, 0.1); }
  QColor switchTrack(bool on) const {
    return on ? withOpacity(colors.primary, 0.5) : withOpacity(colors.outline, 0.3);
  }
  QColor switchThumb(bool on) const { return on ? colors.primary : colors.outline; }

  // The palette of every widget, and the style sheet of the standard widgets
  // (buttons by their "variant" property: "filled", "outlined", "text", or
  // raised when unset; text fields with an "error" property; sliders; lines).
  QPalette palette() const;
  QString styleSheet() const;
  // The default font: body text, at a fixed pixel size.
  QFont defaultFont() const { return text.bodyMedium.font(); }

 private:
  static AppTheme build(bool dark);
};

// Implemented by the widget that shows the themes (the root component), so
// that AppTheme::of finds the theme on screen.
class AppThemeProvider {
 public:
  AppThemeProvider();
  virtual ~AppThemeProvider();
  AppThemeProvider(const AppThemeProvider&) = delete;
  AppThemeProvider& operator=(const AppThemeProvider&) = delete;
  virtual const AppTheme& appTheme() const = 0;

  // The newest provider still alive, or null.
  static const AppThemeProvider* newest();
};
