// The effect values a page-grid cell carries to the page compositor.
#pragma once

#include <QSizeF>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "app/features/effects/models/image_effects_model.h"

// Keys and values in the order they are sent.
using CellEffectMap = std::vector<std::pair<QString, double>>;

class CellEffects {
 public:
  CellEffects() = delete;

  // From a photo's effect values (an absent one reads as its default):
  // brightness, contrast, saturation, exposure mapped from -100..100 to 0..1,
  // grayscale, temperature, wbTint, sharpness, shadow, highlight, stroke,
  // strokeExternal (always 1), strokeColor, then `strokeScale`. Hue, blur and
  // vignette stay in the application.
  static CellEffectMap build(const ImageEffectsModel& effects, double strokeScale);

  // Effective cell over on-screen cell, the cell's sides exchanged when the
  // photo is turned in it; without a usable viewport the mean of both sides
  // over 270, within 0.1..100.
  static double strokeScale(int cellWidthPx, int cellHeightPx, bool turned, std::optional<QSizeF> viewport);
};
