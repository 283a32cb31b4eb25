// Turning 8-bit pixels described by an ICC profile into sRGB, in place, with
// LittleCMS. For what Qt's colour spaces cannot apply (CMYK, profiles built
// of tables) and for tilepress, which has no Qt.
//
//   const auto outcome = base::iccToSrgb(profile, base::IccLayout::Rgba, base::IccLayout::Rgba,
//                                        pixels, width, height, width * 4);
//   if (outcome == base::IccOutcome::Unusable) log("profile ignored");
//
// One transform is made per distinct profile (and layout) and kept for the
// next picture that carries it; a profile that turns out to be sRGB costs
// nothing further. Safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace base {

// How the bytes of one pixel lie in memory.
enum class IccLayout {
  Rgba,          // R, G, B, A (alpha kept as it is)
  Bgra,          // B, G, R, A: Qt's 32-bit pixels on a little-endian machine
  Rgb,           // R, G, B
  Bgr,           // B, G, R: OpenCV's pixels
  Cmyk,          // C, M, Y, K with 255 full ink
  InvertedCmyk,  // C, M, Y, K with 0 full ink (Adobe's JPEGs)
};

enum class IccOutcome {
  Converted,    // the pixels are now sRGB
  AlreadySrgb,  // the profile describes sRGB: nothing to do, nothing done
  Unusable,     // the profile cannot be read or does not fit the pixels: untouched; said once per profile
  UnusableSeen, // the same, for a profile already said to be unusable
};

// Converts `height` rows of `width` pixels, `stride` bytes apart, from
// `profile`'s colours to sRGB. `out` is Rgba, Bgra, Rgb or Bgr; it equals `in`
// except for CMYK input, which becomes Rgba or Bgra in the same four bytes
// (alpha 255). CMYK pixels of an unusable profile stay CMYK.
IccOutcome iccToSrgb(std::span<const std::uint8_t> profile, IccLayout in, IccLayout out, std::uint8_t* pixels,
                     int width, int height, std::ptrdiff_t stride);

}  // namespace base
