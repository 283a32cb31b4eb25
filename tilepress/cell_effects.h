// The colour effects, sharpening and strokes that a cell's EffectSettings apply to its photo.
#pragma once

#include "tilepress/grid_config.h"
#include "tilepress/page_image.h"

namespace tilepress {

// Colour pass, gamma table, then sharpening; in place, alpha untouched. Every
// step runs in single precision in a fixed order, so the bytes are exact.
void applyEffects(PageImage& image, const EffectSettings& effects);

// 4-neighbour sharpening of red, green and blue; the one-pixel edge stays.
void sharpen(PageImage& image, float sharpness);

// Draws the stroke that `stroke` and `strokeExternal` ask for.
void applyStroke(PageImage& image, const EffectSettings& effects);

// Paints a band of `width` pixels along all four edges.
void drawInnerStroke(PageImage& image, int width, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Shrinks the picture into the rectangle `width` pixels inside its edges and
// fills the border; nothing when the border would leave no picture.
void drawOuterStroke(PageImage& image, int width, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace tilepress
