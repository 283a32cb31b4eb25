// The ICC colour profile a picture file carries, found from its header: a
// JPEG's APP2 chunks, a PNG's iCCP chunk, a WebP's ICCP chunk, a TIFF's
// first directory. Also what a JPEG's frame says of its colour model, which
// decides how its pixels meet the profile. No Qt: tilepress uses it too.
//
//   const base::EmbeddedIccProfile embedded = base::embeddedIccProfile(bytes.data(), bytes.size());
//   if (!embedded.profile.empty()) ... base::iccToSrgb(embedded.profile, ...)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/uncompressed_pixels.h"

namespace base {

struct EmbeddedIccProfile {
  std::vector<std::uint8_t> profile;  // empty: none, or one that could not be taken out whole
  // A JPEG's colour components (4 for CMYK or YCCK); 0 for other formats.
  int jpegComponents = 0;
  // A JPEG with Adobe's APP14 marker: its four-component samples are stored
  // inverted (255 is no ink), as every program that writes such files does.
  bool adobeJpeg = false;
};

// Profiles larger than this are not taken: no real one comes near it.
inline constexpr std::size_t kMaxIccProfileBytes = std::size_t{16} << 20;

// `read` reads the file from its start; `fileSize` is its length.
EmbeddedIccProfile embeddedIccProfile(const ByteReaderAt& read, std::int64_t fileSize);
EmbeddedIccProfile embeddedIccProfile(const void* data, std::int64_t size);

}  // namespace base
