// The vocabulary of photo effects: the sixteen effect types in their fixed
// order, with their ranges, neutral values, slider divisions and display texts.
#pragma once

#include <QString>
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// The order is the index used everywhere (loops over all effects, the print
// engine's effect lines); the names are the keys of every JSON form.
enum class EffectType {
  exposure,
  brightness,
  contrast,
  grayscale,
  saturation,
  hue,
  sharpness,
  blur,
  shadow,
  highlight,
  stroke,
  strokeColor,
  strokeExternal,
  vignette,
  temperature,
  wbTint,
};

inline constexpr std::array<EffectType, 16> kAllEffectTypes = {
    EffectType::exposure,    EffectType::brightness, EffectType::contrast,    EffectType::grayscale,
    EffectType::saturation,  EffectType::hue,        EffectType::sharpness,   EffectType::blur,
    EffectType::shadow,      EffectType::highlight,  EffectType::stroke,      EffectType::strokeColor,
    EffectType::strokeExternal, EffectType::vignette, EffectType::temperature, EffectType::wbTint,
};

// Effect values by type, in effect order (a user preset's values).
using EffectValueMap = std::map<EffectType, double>;
// Effect values in the order they were produced (automatic enhancement).
using EffectValueList = std::vector<std::pair<EffectType, double>>;

struct EffectTypeExtension {
  EffectTypeExtension() = delete;

  static double defaultValue(EffectType type);
  static double minValue(EffectType type);
  static double maxValue(EffectType type);
  // Slider divisions; none for the border colour and the outer-border flag.
  static std::optional<int> divisions(EffectType type);
  // Translated.
  static QString displayName(EffectType type);
  // The value as the panel shows it ("+12.5", "180°", "ARGB(255,255,59,48)", ...).
  static QString getDisplayValue(EffectType type, double value);

  // The JSON key: "exposure", ..., "wbTint".
  static QString name(EffectType type);
  static std::optional<EffectType> fromName(const QString& name);

  // value clamped to [minValue, maxValue]; a NaN stays NaN.
  static double clampToRange(EffectType type, double value);
};
