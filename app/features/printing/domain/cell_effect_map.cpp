/*
 * Flattens a photo's effect values into the ordered list for the page compositor and computes the
 * stroke scale that ends it. The scale is an argument of build(), so it has to be worked out
 * first.
 */
#include "app/features/printing/domain/cell_effect_map.h"

#include <algorithm>

#include "app/features/effects/rendering/stroke_utils.h"

CellEffectMap CellEffects::build(const ImageEffectsModel& effects, double strokeScale) {
  auto entry = [&](EffectType type) { return std::pair{EffectTypeExtension::name(type), effects.getEffect(type)}; };
  // Exposure is clamped before it is mapped: 0 gives 0.5, and 150 counts as 100 and gives 1.
  return {
      entry(EffectType::brightness),
      entry(EffectType::contrast),
      entry(EffectType::saturation),
      {QStringLiteral("exposure"), (std::clamp(effects.getEffect(EffectType::exposure), -100.0, 100.0) + 100) / 200},
      entry(EffectType::grayscale),
      entry(EffectType::temperature),
      entry(EffectType::wbTint),
      entry(EffectType::sharpness),
      entry(EffectType::shadow),
      entry(EffectType::highlight),
      entry(EffectType::stroke),
      {QStringLiteral("strokeExternal"), 1.0},
      entry(EffectType::strokeColor),
      {QStringLiteral("strokeScale"), strokeScale},
  };
}

double CellEffects::strokeScale(int cellWidthPx, int cellHeightPx, bool turned, std::optional<QSizeF> viewport) {
  // A viewport with a zero or negative side counts as missing. A 540x810 cell then gets (2 + 3) /
  // 2 = 2.5.
  if (viewport && viewport->width() > 0 && viewport->height() > 0)
    return StrokeUtils::computeStrokeScale(QSizeF(cellWidthPx, cellHeightPx), viewport, turned);
  // Without a viewport the sides' order does not matter.
  return std::clamp((cellWidthPx / 270.0 + cellHeightPx / 270.0) / 2, 0.1, 100.0);
}
