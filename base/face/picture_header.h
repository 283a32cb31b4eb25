// Reads what the face detector needs from an encoded picture's header without
// decoding it: the stored size and the EXIF orientation (tag 274).
#pragma once

#include <cstdint>
#include <span>

namespace face {

enum class PictureFormat { Unknown, Jpeg, Png, WebP, Tiff };

struct PictureHeader {
  PictureFormat format = PictureFormat::Unknown;
  // Stored (not yet oriented) size in pixels; 0 when the header does not say.
  int width = 0;
  int height = 0;
  // EXIF orientation 1..8; 1 when absent or not valid.
  int orientation = 1;
};

// Never reads outside `bytes`; a truncated or damaged header gives what could be
// read safely (size 0, orientation 1).
PictureHeader readPictureHeader(std::span<const uint8_t> bytes);

// The orientation stored in a TIFF structure (the body of an EXIF block), or 1.
int readTiffOrientation(std::span<const uint8_t> tiff);

}  // namespace face
