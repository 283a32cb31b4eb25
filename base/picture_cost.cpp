/*
 * Reckons decoding costs by arithmetic on header values. The marker walk goes strictly forward
 * through the reader and stops at the first scan; the reduced size needs only the two sizes given.
 */
#include "base/picture_cost.h"

#include <algorithm>
#include <string>

namespace base {

// 0 also answers data that is no JPEG or ends before its first scan.
std::int64_t jpegCoefficientBytes(const ByteReader& read) {
  const auto byte = [&]() -> int {
    char c = 0;
    return read(&c, 1) == 1 ? int(std::uint8_t(c)) : -1;
  };
  if (byte() != 0xFF || byte() != 0xD8) return 0;
  bool layered = false;
  int components = 0;
  std::int64_t coefficients = 0;
  std::string segment;
  for (;;) {
    int marker = byte();
    if (marker != 0xFF) return 0;
    while (marker == 0xFF) marker = byte();
    if (marker < 0) return 0;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
    const int high = byte(), low = byte();
    if (high < 0 || low < 0) return 0;
    const int length = high << 8 | low;
    if (length < 2) return 0;
    segment.resize(std::size_t(length - 2));
    // Unneeded segments are read too, as the reader cannot skip.
    if (read(segment.data(), length - 2) != length - 2) return 0;
    const auto at = [&](std::size_t i) { return i < segment.size() ? int(std::uint8_t(segment[i])) : 0; };
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      layered = (marker & 3) == 2;  // SOF2, SOF6, SOF10, SOF14
      const std::int64_t height = at(1) << 8 | at(2), width = at(3) << 8 | at(4);
      components = at(5);
      int hMax = 1, vMax = 1;
      for (int c = 0; c < components; ++c) {
        hMax = std::max(hMax, at(7 + 3 * c) >> 4);
        vMax = std::max(vMax, at(7 + 3 * c) & 15);
      }
      coefficients = 0;
      for (int c = 0; c < components; ++c) {
        const int h = std::max(1, at(7 + 3 * c) >> 4), v = std::max(1, at(7 + 3 * c) & 15);
        // Blocks of 8 × 8, whole sampling units, 64 coefficients of 2 bytes.
        const std::int64_t across = (width * h + 8 * hMax - 1) / (8 * hMax),
                           down = (height * v + 8 * vMax - 1) / (8 * vMax);
        // Blocks are rounded up to whole sampling units. For 1000 x 1000 with 2 x 2 luma, 125
        // blocks across become 126, so luma takes 126 * 126 * 128 = 2032128 bytes.
        coefficients += ((across + h - 1) / h * h) * ((down + v - 1) / v * v) * 128;
      }
    } else if (marker == 0xDA) {
      // The scan's first byte counts its components; fewer than the frame's means more scans
      // follow.
      return layered || at(0) < components ? coefficients : 0;
    }
  }
}

std::int64_t jpegReducedPixels(std::int64_t storedWidth, std::int64_t storedHeight, std::int64_t targetWidth,
                               std::int64_t targetHeight) {
  if (targetWidth <= 0 || targetHeight <= 0) return storedWidth * storedHeight;
  // The tighter side decides: 4000 x 3000 for 900 x 900 gives ratios 4 and 3, hence halving to
  // 2000 x 1500.
  const std::int64_t ratio = std::min(storedWidth / targetWidth, storedHeight / targetHeight);
  const std::int64_t d = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
  return ((storedWidth + d - 1) / d) * ((storedHeight + d - 1) / d);
}

}  // namespace base
