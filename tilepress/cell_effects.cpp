/*
 * Applies a cell's look to RGBA pixels: tone and colour, then gamma, then sharpening, with the
 * stroke as a separate call. Each pass stores whole bytes that the next one reads, so changing
 * their order changes the result. Sharpening and the outer stroke need a second buffer, because
 * they read neighbouring source pixels while writing; if it cannot be allocated, they leave the
 * picture as it was.
 */
#include "tilepress/cell_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tilepress {

namespace {

constexpr float kByteScale = 0.003921569f;  // 1 / 255

// Clamp to 0..255 and truncate; a value that is not a number stores 0.
std::uint8_t toByte(float v) {
  // The negated test also catches NaN, for which every comparison is false. Written as v <= 0.0f
  // it would let NaN reach the cast, which is undefined.
  if (!(v > 0.0f)) return 0;
  if (v > 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}

// Despite the name this also covers sharpness and gamma, since applyEffects uses it to skip all
// its passes. A new effect must be added here, or it would be ignored whenever the others are
// neutral.
bool colourPassIsNeutral(const EffectSettings& e) {
  return e.brightness == 0.5f && e.contrast == 0.0f && e.saturation == 0.5f && e.exposure == 0.5f &&
         e.grayscale == 0.0f && e.temperature == 0.0f && e.sharpness == 0.0f && e.wbTint == 0.0f &&
         e.shadow == 0.0f && e.highlight == 0.0f && std::fabs(e.gamma - 1.0f) <= 0.001f;
}

void colourPass(PageImage& image, const EffectSettings& e) {
  // Maps exposure 0..1 to -1..1 with 0.5 as neutral: 0.75 gives 0.5. Positive values use the curve
  // and negative ones a plain factor.
  float x = (e.exposure - 0.5f) + e.exposure - 0.5f;
  x = std::clamp(x, -1.0f, 1.0f);
  float curve[256];
  float factor = 1.0f;
  const bool useCurve = x > 0.0f;
  if (useCurve) {
    for (int i = 0; i < 256; ++i) {
      const float d = static_cast<float>(i) * kByteScale;
      // The two branches meet at d = 0.25, where both give 0.5, so the curve has no step.
      const float c = d > 0.25f ? std::sqrt(d) : ((16.0f * d - 12.0f) * d + 4.0f) * d;
      // x blends between the unchanged value and the full curve. At x = 1, byte 64 becomes about
      // 127.7.
      curve[i] = (c - d) * x * 255.0f + static_cast<float>(i);
    }
  } else if (x < 0.0f) {
    // Exposure 0.25 gives x = -0.5 and a factor of about 0.226, so byte 200 falls to about 45.
    factor = std::pow(2.0f, x * 4.2857146f);
  }
  const float t = (e.brightness - 0.5f) * 561.0f;
  const float k = e.contrast * 0.55f + 1.0f;
  // Saturation 0.5 gives s = 1, which changes nothing; 0 leaves only the weighted grey and 1
  // doubles the distance from it.
  const float s = e.saturation + e.saturation;
  const float q = e.grayscale;
  const float tau = e.temperature, mu = e.wbTint, sigma = e.shadow, eta = e.highlight;
  const bool saturate = s != 1.0f, grey = q > 0.0f, warm = tau != 0.0f, tint = mu != 0.0f;
  const bool shadow = sigma != 0.0f, highlight = eta != 0.0f;
  const float warmR = 1.0f + 0.25f * tau, warmG = 1.0f + 0.05f * tau, warmB = 1.0f - 0.25f * tau;
  const float tintR = 1.0f + 0.15f * mu, tintG = 1.0f - 0.2f * mu, tintB = 1.0f + 0.1f * mu;
  const float shadowKeep = 1.0f - 0.45f * sigma, shadowLift = 0.45f * sigma * 255.0f;
  const float highlightGain = 1.0f + 0.45f * eta;

  std::uint8_t* p = image.data();
  const std::size_t count = image.byteCount() / 4;
  for (std::size_t n = 0; n < count; ++n, p += 4) {
    // The channels stay unclamped floats until the end of the loop, so a value pushed over 255 can
    // be brought back by a later step. Clamping in between would change the output.
    float r, g, b;
    if (useCurve) {
      r = curve[p[0]];
      g = curve[p[1]];
      b = curve[p[2]];
    } else {
      r = static_cast<float>(p[0]) * factor;
      g = static_cast<float>(p[1]) * factor;
      b = static_cast<float>(p[2]) * factor;
    }
    // Contrast turns around 128: with contrast 1, k is 1.55 and 200 becomes 72 * 1.55 + 128 =
    // 239.6.
    r = (r + t - 128.0f) * k + 128.0f;
    g = (g + t - 128.0f) * k + 128.0f;
    b = (b + t - 128.0f) * k + 128.0f;
    if (saturate) {
      const float l = r * 0.3086f + g * 0.6094f + b * 0.082f;
      r = (r - l) * s + l;
      g = (g - l) * s + l;
      b = (b - l) * s + l;
    }
    if (grey) {
      const float kk = (g * 0.587f + r * 0.299f + b * 0.114f) * q;
      r = r * (1.0f - q) + kk;
      g = g * (1.0f - q) + kk;
      b = b * (1.0f - q) + kk;
    }
    if (warm) {
      r *= warmR;
      g *= warmG;
      b *= warmB;
    }
    if (tint) {
      r *= tintR;
      g *= tintG;
      b *= tintB;
    }
    if (shadow) {
      // White stays fixed while dark values rise: with shadow 1, 0 becomes 114.75 and 255 stays
      // 255.
      r = r * shadowKeep + shadowLift;
      g = g * shadowKeep + shadowLift;
      b = b * shadowKeep + shadowLift;
    }
    if (highlight) {
      r *= highlightGain;
      g *= highlightGain;
      b *= highlightGain;
    }
    p[0] = toByte(r);
    p[1] = toByte(g);
    p[2] = toByte(b);
  }
}

void gammaPass(PageImage& image, float gamma) {
  // The lower bound keeps 1 / g finite for a gamma of zero or below.
  const float g = std::clamp(gamma, 0.01f, 10.0f);
  std::uint8_t table[256];
  for (int i = 0; i < 256; ++i) {
    const float u = std::pow(static_cast<float>(i) * kByteScale, 1.0f / g) * 255.0f;
    // Rounds to nearest, unlike toByte, which truncates. Gamma 2 maps 64 to about 127.7, stored as
    // 128.
    table[i] = u < 0.0f ? 0 : u > 255.0f ? 255 : static_cast<std::uint8_t>(u + 0.5f);
  }
  std::uint8_t* p = image.data();
  const std::size_t count = image.byteCount() / 4;
  for (std::size_t n = 0; n < count; ++n, p += 4) {
    p[0] = table[p[0]];
    p[1] = table[p[1]];
    p[2] = table[p[2]];
  }
}

// Bilinear read of one channel at (sx, sy) in the outer stroke's order of terms.
float outerSample(const PageImage& src, int x0, int y0, int x1, int y1, float fx, float fy, int c) {
  const float p00 = src.pixel(x0, y0)[c], p10 = src.pixel(x1, y0)[c];
  const float p01 = src.pixel(x0, y1)[c], p11 = src.pixel(x1, y1)[c];
  return (p10 * fx + p00 * (1.0f - fx)) * (1.0f - fy) + (p01 * (1.0f - fx) + p11 * fx) * fy;
}

}  // namespace

void applyEffects(PageImage& image, const EffectSettings& e) {
  if (image.empty() || colourPassIsNeutral(e)) return;
  colourPass(image, e);
  if (std::fabs(e.gamma - 1.0f) > 0.001f) gammaPass(image, e.gamma);
  if (e.sharpness > 0.0f) sharpen(image, e.sharpness);
}

void sharpen(PageImage& image, float sharpness) {
  const int w = image.width(), h = image.height();
  if (w < 3 || h < 3) return;
  // Neighbours must be read from an unsharpened copy; in place, the pixels above and to the left
  // would already have changed.
  auto copy = PageImage::allocate(w, h);
  if (!copy) return;
  std::memcpy(copy->data(), image.data(), image.byteCount());
  const float a = sharpness * 0.5f;
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      const std::uint8_t* c = copy->data() + y * row + static_cast<std::size_t>(x) * 4;
      std::uint8_t* out = image.pixel(x, y);
      for (int ch = 0; ch < 3; ++ch) {
        const float centre = c[ch];
        // The signed cast is needed because row is unsigned, and ch - row would wrap to a huge
        // index. With sharpness 1, a centre of 100 among four neighbours of 90 becomes 40 * 0.5 +
        // 100 = 120; a flat area stays the same.
        const float v = (4.0f * centre - static_cast<float>(c[ch - static_cast<std::ptrdiff_t>(row)]) -
                         static_cast<float>(c[ch + row]) - static_cast<float>(c[ch - 4]) -
                         static_cast<float>(c[ch + 4])) *
                            a +
                        centre;
        out[ch] = toByte(v);
      }
    }
  }
}

void applyStroke(PageImage& image, const EffectSettings& e) {
  if (!(e.stroke > 0.0f) || image.empty()) return;
  int m = std::min(image.width(), image.height());
  if (m <= 0) m = 400;
  // The width is 5 percent of the shorter side at stroke 1: 400 pixels at stroke 0.5 give 10.
  // Results under one pixel draw nothing.
  const float widthF = static_cast<float>(m) * e.stroke * 0.05f;
  if (!(widthF >= 1.0f)) return;
  // No border is wider than the picture; keeps the conversion in range.
  const int width = widthF >= static_cast<float>(m) ? m : static_cast<int>(widthF);
  // The colour is read as 0xRRGGBB; the casts drop any higher bits.
  const auto red = static_cast<std::uint8_t>(e.strokeColor >> 16);
  const auto green = static_cast<std::uint8_t>(e.strokeColor >> 8);
  const auto blue = static_cast<std::uint8_t>(e.strokeColor);
  if (e.strokeExternal) {
    drawOuterStroke(image, width, red, green, blue);
  } else {
    drawInnerStroke(image, width, red, green, blue);
  }
}

void drawInnerStroke(PageImage& image, int width, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const int w = image.width(), h = image.height();
  for (int y = 0; y < h; ++y) {
    const bool band = y < width || y >= h - width;
    for (int x = 0; x < w; ++x) {
      if (band || x < width || x >= w - width) {
        std::uint8_t* p = image.pixel(x, y);
        p[0] = red;
        p[1] = green;
        p[2] = blue;
        p[3] = 255;
      }
    }
  }
}

void drawOuterStroke(PageImage& image, int width, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const int w = image.width(), h = image.height();
  // Twice the width is computed in 64 bits so that it cannot overflow. Equality is refused too,
  // since an inner side of 0 would be divided by below.
  if (width <= 0 || 2 * static_cast<long long>(width) >= w || 2 * static_cast<long long>(width) >= h) return;
  auto framed = PageImage::allocate(w, h);
  if (!framed) return;
  const std::uint8_t colour[4] = {red, green, blue, 255};
  for (std::size_t n = 0; n < framed->byteCount(); n += 4) std::memcpy(framed->data() + n, colour, 4);
  const int innerW = w - 2 * width, innerH = h - 2 * width;
  const float ratioY = static_cast<float>(h) / static_cast<float>(innerH);
  const float ratioX = static_cast<float>(w) / static_cast<float>(innerW);
  for (int i = 0; i < innerH; ++i) {
    // Spreads the inner rows over the whole source. With h = 100 and width = 10, the ratio is 1.25
    // and the last row, 79, reads at 98.75, between rows 98 and 99.
    const float sy = static_cast<float>(i) * ratioY;
    const int y0 = std::min(h - 1, static_cast<int>(sy));
    const int y1 = std::min(h - 1, y0 + 1);
    const float fy = sy - static_cast<float>(y0);
    for (int j = 0; j < innerW; ++j) {
      const float sx = static_cast<float>(j) * ratioX;
      const int x0 = std::min(w - 1, static_cast<int>(sx));
      const int x1 = std::min(w - 1, x0 + 1);
      const float fx = sx - static_cast<float>(x0);
      std::uint8_t* out = framed->pixel(width + j, width + i);
      for (int c = 0; c < 3; ++c) out[c] = toByte(outerSample(image, x0, y0, x1, y1, fx, fy, c));
      out[3] = 255;
    }
  }
  image = std::move(*framed);
}

}  // namespace tilepress
