// A photo's style preset: none, or one of the looks made by style transfer.
#pragma once

#include <QString>
#include <optional>

// Every value after `none` selects the style-transfer model; which one only
// changes the name that enters the style cache key.
enum class StylePreset { none, anime, cartoon, portrait };

// "none", "anime", "cartoon", "portrait".
QString stylePresetName(StylePreset preset);
std::optional<StylePreset> stylePresetFromName(const QString& name);
