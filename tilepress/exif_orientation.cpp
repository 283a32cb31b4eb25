/*
 * Walks the segments at the start of a JPEG until an Exif segment yields an orientation from its
 * TIFF directory. Input that is damaged, cut short or without the tag ends in 1, so callers need
 * no error path.
 */
#include "tilepress/exif_orientation.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace tilepress {

namespace {

// The readers check no bounds: orientationInTiff compares offsets with size before it calls them.
struct TiffBlock {
  const std::uint8_t* data;
  std::size_t size;
  bool littleEndian;

  unsigned u16(std::size_t at) const {
    return littleEndian ? data[at] | (data[at + 1] << 8) : (data[at] << 8) | data[at + 1];
  }
  std::uint32_t u32(std::size_t at) const {
    const std::uint32_t a = data[at], b = data[at + 1], c = data[at + 2], d = data[at + 3];
    return littleEndian ? a | (b << 8) | (c << 16) | (d << 24) : (a << 24) | (b << 16) | (c << 8) | d;
  }
};

// The orientation in the first image directory, or 0 when it holds none.
int orientationInTiff(const TiffBlock& tiff) {
  if (tiff.size < 8) return 0;
  const std::uint64_t dir = tiff.u32(4);
  if (dir + 2 > tiff.size) return 0;
  const unsigned count = tiff.u16(static_cast<std::size_t>(dir));
  for (unsigned k = 0; k < count; ++k) {
    // Entries take 12 bytes after a 2-byte count: with dir 8, entry 2 starts at 34.
    const std::uint64_t entry = dir + 2 + 12ull * k;
    if (entry + 12 > tiff.size) break;
    if (tiff.u16(static_cast<std::size_t>(entry)) == 0x0112) {
      const unsigned v = tiff.u16(static_cast<std::size_t>(entry) + 8);
      // An invalid value gives 1 rather than 0, which also stops the search of later segments.
      return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
    }
  }
  return 0;
}

}  // namespace

int exifOrientationFromBytes(const std::uint8_t* b, std::size_t n) {
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return 1;
  std::size_t i = 2;
  while (i + 3 < n) {
    if (b[i] != 0xFF) return 1;
    unsigned marker = b[i + 1];
    std::size_t p = i + 2;
    while (marker == 0xFF) {  // fill bytes before the marker
      if (p >= n) return 1;
      marker = b[p++];
    }
    if (marker == 0xD8) {
      i = p;
      continue;
    }
    // Past the start of scan comes coded image data, which cannot be walked as segments.
    if (marker == 0xD9 || marker == 0xDA) return 1;
    if (p + 2 > n) return 1;
    const std::size_t length = (static_cast<std::size_t>(b[p]) << 8) | b[p + 1];
    if (length < 2) return 1;
    if (marker == 0xE1 && length > 8) {
      // The read may end inside this segment, so only the bytes present count.
      const std::size_t usable = p + length > n ? n - p : length;
      const std::size_t payload = usable >= 2 ? usable - 2 : 0;
      if (payload >= 6 && std::memcmp(b + p + 2, "Exif\0\0", 6) == 0) {
        const std::size_t size = payload - 6;
        const TiffBlock tiff{b + p + 8, size, size > 0 && b[p + 8] == 'I'};
        if (const int found = orientationInTiff(tiff); found != 0) return found;
      }
    }
    // The length includes its own two bytes, so adding it to p lands on the next marker.
    i = p + length;
  }
  return 1;
}

int readExifOrientation(const std::string& path) {
  if (path.find('\0') != std::string::npos) return 1;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 1;
  std::vector<std::uint8_t> head(kExifSearchBytes);
  const std::size_t n = std::fread(head.data(), 1, head.size(), f);
  std::fclose(f);
  return exifOrientationFromBytes(head.data(), n);
}

}  // namespace tilepress
