// What decoding a picture takes in memory, reckoned from its header before
// anything is allocated: a few bytes may claim gigapixels.
#pragma once

#include <cstdint>
#include <functional>

namespace base {

// One picture decode's share of the memory: a 100-megapixel photo decoded
// whole, or a progressive one of 150 megapixels, is within it. The
// program's decodes, the application's and the host's, share twice this
// (pictures::kRoomBytes), a larger one alone; each of the host's stays
// within it.
inline constexpr std::int64_t kPictureDecodeBudgetBytes = std::int64_t{512} << 20;

// Reads up to `size` bytes into `into`; returns how many it read.
using ByteReader = std::function<std::int64_t(char* into, std::int64_t size)>;

// The DCT coefficients libjpeg keeps for the whole picture, at any output
// scale, when the data comes in several scans: progressive, or a first scan
// without every colour. 0 for a JPEG read in one scan. Read from the markers
// before the first scan; `read` starts at the file's first byte.
std::int64_t jpegCoefficientBytes(const ByteReader& read);

// The pixels a JPEG reader decodes to reach `target` (in stored
// orientation): at 1/2, 1/4 or 1/8 of the stored size while that still
// covers the target, then resampled.
std::int64_t jpegReducedPixels(std::int64_t storedWidth, std::int64_t storedHeight, std::int64_t targetWidth,
                               std::int64_t targetHeight);

}  // namespace base
