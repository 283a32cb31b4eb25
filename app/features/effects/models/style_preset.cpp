/*
 * Converts style presets to their names and back, with stylePresetName as the single source of the
 * texts.
 */
#include "app/features/effects/models/style_preset.h"

#include <array>

namespace {

// stylePresetFromName searches only this list, so a new preset must be added here as well as to
// the switch.
constexpr std::array<StylePreset, 4> kPresets = {StylePreset::none, StylePreset::anime, StylePreset::cartoon,
                                                  StylePreset::portrait};

}  // namespace

QString stylePresetName(StylePreset preset) {
  switch (preset) {
    case StylePreset::anime: return QStringLiteral("anime");
    case StylePreset::cartoon: return QStringLiteral("cartoon");
    case StylePreset::portrait: return QStringLiteral("portrait");
    case StylePreset::none: break;
  }
  return QStringLiteral("none");
}

std::optional<StylePreset> stylePresetFromName(const QString& name) {
  for (StylePreset preset : kPresets) {
    if (stylePresetName(preset) == name) return preset;
  }
  return std::nullopt;
}
