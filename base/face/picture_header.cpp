/*
 * Reads a picture's format, pixel size and EXIF orientation from its leading structures without
 * decoding any pixels. readPictureHeader picks a reader by signature, and the JPEG, PNG and WebP
 * readers step from block to block using the stored lengths. Orientation found in an EXIF block
 * goes through the same TIFF reader that handles whole TIFF files. Damaged or truncated input ends
 * the walk, and what was found so far is returned, with 0 for an unknown size and 1 for an unknown
 * orientation.
 */
#include "base/face/picture_header.h"

#include <cstring>
#include <optional>

namespace face {
namespace {

// Bounds-checked reads: an offset past the end gives nothing.
std::optional<uint32_t> be16(std::span<const uint8_t> b, size_t at) {
  // Comparing `at` first keeps the subtraction from wrapping, and no sum such as at + 2 is formed
  // that could overflow.
  if (at > b.size() || b.size() - at < 2) return std::nullopt;
  return uint32_t(b[at]) << 8 | b[at + 1];
}
std::optional<uint32_t> le16(std::span<const uint8_t> b, size_t at) {
  if (at > b.size() || b.size() - at < 2) return std::nullopt;
  return uint32_t(b[at + 1]) << 8 | b[at];
}
std::optional<uint32_t> be32(std::span<const uint8_t> b, size_t at) {
  if (at > b.size() || b.size() - at < 4) return std::nullopt;
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
std::optional<uint32_t> le32(std::span<const uint8_t> b, size_t at) {
  if (at > b.size() || b.size() - at < 4) return std::nullopt;
  return uint32_t(b[at + 3]) << 24 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 1]) << 8 | b[at];
}
// The length is passed explicitly because several signatures contain NUL bytes.
bool startsWith(std::span<const uint8_t> b, size_t at, const char* text, size_t n) {
  return at <= b.size() && b.size() - at >= n && std::memcmp(b.data() + at, text, n) == 0;
}
// Values outside 1 to 8 fall back to 1, which means no turning.
int validOrientation(uint32_t v) { return v >= 1 && v <= 8 ? int(v) : 1; }
// Sizes that do not fit an int become 0, the same as unknown.
int positive(uint32_t v) { return v > 0 && v <= 0x7fffffff ? int(v) : 0; }

struct TiffInfo {
  int width = 0;
  int height = 0;
  int orientation = 1;
};

// Reads the first image directory of a TIFF structure.
TiffInfo readTiff(std::span<const uint8_t> t) {
  TiffInfo info;
  bool little;
  if (startsWith(t, 0, "II*\0", 4)) {
    little = true;
  } else if (startsWith(t, 0, "MM\0*", 4)) {
    little = false;
  } else {
    return info;
  }
  auto u16 = [&](size_t at) { return little ? le16(t, at) : be16(t, at); };
  auto u32 = [&](size_t at) { return little ? le32(t, at) : be32(t, at); };
  // Offsets in a TIFF count from the start of the structure, so `t` has to begin at the byte order
  // mark.
  auto ifd = u32(4);
  if (!ifd) return info;
  auto count = u16(*ifd);
  if (!count) return info;
  for (uint32_t i = 0; i < *count; ++i) {
    // Entries are 12 bytes long and follow the 2-byte count: with the directory at 8, the third
    // one starts at 8 + 2 + 24 = 34.
    size_t entry = size_t(*ifd) + 2 + size_t(i) * 12;
    auto tag = u16(entry);
    auto type = u16(entry + 2);
    if (!tag || !type) break;
    // Only single values stored inline matter here: SHORT (3) or LONG (4).
    std::optional<uint32_t> value;
    // A SHORT fills the first two bytes of the four-byte value field, so it needs a 16-bit read;
    // in big-endian data a 32-bit read would turn 6 into 393216.
    if (*type == 3) value = u16(entry + 8);
    if (*type == 4) value = u32(entry + 8);
    if (!value) continue;
    if (*tag == 256) info.width = positive(*value);
    if (*tag == 257) info.height = positive(*value);
    if (*tag == 274) info.orientation = validOrientation(*value);
  }
  return info;
}

// An EXIF block is a TIFF structure, sometimes behind the "Exif\0\0" marker.
int exifOrientation(std::span<const uint8_t> block) {
  if (startsWith(block, 0, "Exif\0\0", 6)) block = block.subspan(6);
  return readTiff(block).orientation;
}

PictureHeader readJpeg(std::span<const uint8_t> b) {
  PictureHeader h;
  h.format = PictureFormat::Jpeg;
  bool haveExif = false;
  // Skips the two bytes of the start marker, which the caller has already matched.
  size_t pos = 2;
  while (pos < b.size()) {
    if (b[pos] != 0xFF) break;
    while (pos < b.size() && b[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= b.size()) break;
    const uint8_t marker = b[pos++];
    // These markers stand alone; reading a length after them would misplace everything that
    // follows.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) break;  // end, or the scan: no more headers
    auto length = be16(b, pos);
    // The stored length includes its own two bytes, so less than 2 is invalid, and adding it to
    // `pos` lands on the next marker.
    if (!length || *length < 2 || b.size() - pos < *length) break;
    auto data = b.subspan(pos + 2, *length - 2);
    // Other metadata can use the same marker, hence the check for the Exif prefix; only the first
    // such block counts.
    if (marker == 0xE1 && !haveExif && startsWith(data, 0, "Exif\0\0", 6)) {
      haveExif = true;
      h.orientation = exifOrientation(data);
    }
    // Frame headers lie in C0 to CF, except C4, C8 and CC, which mean something else.
    const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof && h.width == 0) {
      // Byte 0 is the sample precision; the height comes before the width.
      auto height = be16(data, 1);
      auto width = be16(data, 3);
      if (height && width) {
        h.height = positive(*height);
        h.width = positive(*width);
      }
    }
    pos += *length;
  }
  return h;
}

PictureHeader readPng(std::span<const uint8_t> b) {
  PictureHeader h;
  h.format = PictureFormat::Png;
  size_t pos = 8;
  while (true) {
    auto length = be32(b, pos);
    // A PNG chunk has 12 bytes around its data: length, type and checksum. Subtracting them first
    // avoids an overflow with a huge length.
    if (!length || b.size() - pos < 12 || b.size() - pos - 12 < *length) break;
    auto type = b.subspan(pos + 4, 4);
    auto data = b.subspan(pos + 8, *length);
    if (std::memcmp(type.data(), "IHDR", 4) == 0 && *length >= 8) {
      h.width = positive(*be32(data, 0));
      h.height = positive(*be32(data, 4));
    } else if (std::memcmp(type.data(), "eXIf", 4) == 0) {
      // The walk does not stop at the pixel data, so an eXIf chunk behind it is found as well.
      h.orientation = exifOrientation(data);
    } else if (std::memcmp(type.data(), "IEND", 4) == 0) {
      break;
    }
    pos += 12 + size_t(*length);
  }
  return h;
}

PictureHeader readWebP(std::span<const uint8_t> b) {
  PictureHeader h;
  h.format = PictureFormat::WebP;
  size_t pos = 12;
  while (true) {
    auto size = le32(b, pos + 4);
    if (!size || b.size() - pos < 8 || b.size() - pos - 8 < *size) break;
    auto data = b.subspan(pos + 8, *size);
    if (startsWith(b, pos, "VP8X", 4) && data.size() >= 10) {
      // VP8X stores each side minus one in 24 bits and overrides a size found earlier, while the
      // other two chunk kinds fill in only a missing one.
      h.width = int(data[4] | data[5] << 8 | data[6] << 16) + 1;
      h.height = int(data[7] | data[8] << 8 | data[9] << 16) + 1;
    } else if (startsWith(b, pos, "VP8 ", 4) && h.width == 0 && data.size() >= 10) {
      // The lower 14 bits hold the size; the upper two are a scaling hint and are masked off.
      h.width = int(*le16(data, 6) & 0x3FFF);
      h.height = int(*le16(data, 8) & 0x3FFF);
    } else if (startsWith(b, pos, "VP8L", 4) && h.width == 0 && data.size() >= 5) {
      // After a signature byte come two 14-bit fields, each one less than the real side: a stored
      // 1023 means 1024.
      const uint32_t bits = *le32(data, 1);
      h.width = int(bits & 0x3FFF) + 1;
      h.height = int((bits >> 14) & 0x3FFF) + 1;
    } else if (startsWith(b, pos, "EXIF", 4)) {
      h.orientation = exifOrientation(data);
    }
    // Chunks are padded to even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
    pos += 8 + size_t(*size) + (*size & 1);
  }
  return h;
}

}  // namespace

// Gives 1 when the bytes are not a TIFF structure or hold no usable orientation.
int readTiffOrientation(std::span<const uint8_t> tiff) { return readTiff(tiff).orientation; }

PictureHeader readPictureHeader(std::span<const uint8_t> bytes) {
  if (startsWith(bytes, 0, "\xFF\xD8", 2)) return readJpeg(bytes);
  if (startsWith(bytes, 0, "\x89PNG\r\n\x1A\n", 8)) return readPng(bytes);
  // Other file kinds share the RIFF container, so the form type at byte 8 has to match too.
  if (startsWith(bytes, 0, "RIFF", 4) && startsWith(bytes, 8, "WEBP", 4)) return readWebP(bytes);
  if (startsWith(bytes, 0, "II*\0", 4) || startsWith(bytes, 0, "MM\0*", 4)) {
    const TiffInfo t = readTiff(bytes);
    return {PictureFormat::Tiff, t.width, t.height, t.orientation};
  }
  return {};
}

}  // namespace face
