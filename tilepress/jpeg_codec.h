// JPEG decoding at a reduced DCT scale and JPEG page writing, over libjpeg-turbo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "tilepress/page_image.h"

namespace tilepress {

struct JpegDecoded {
  enum class Outcome {
    Decoded,
    Refused,  // not for this decoder (CMYK, an unknown process, …): another may try
    Damaged,  // truncated or corrupt data: the picture must not be shown half drawn
  };
  Outcome outcome = Outcome::Refused;
  PageImage image;      // RGBA, alpha 255; or CMYK when `cmyk`
  int fullWidth = 0;    // the picture's size as stored in the file
  int fullHeight = 0;
  // The colour profile the file carries (APP2), to be applied by the caller.
  std::vector<std::uint8_t> iccProfile;
  // Four-component pixels decoded as C, M, Y, K, inverted when
  // `invertedCmyk` (Adobe's marker): only for a file with a profile, which
  // alone says what its inks look like.
  bool cmyk = false;
  bool invertedCmyk = false;
};

// Given the stored full size, the smallest size (stored orientation) the
// decoded picture must still cover; {0, 0} for the full size.
using JpegNeed = std::function<std::pair<int, int>(int fullWidth, int fullHeight)>;

// Decodes at the smallest DCT scale k/8 (k = 1..8) whose output covers what
// `need` asks for, the full size when none smaller does.
JpegDecoded decodeJpeg(const std::uint8_t* bytes, std::size_t size, const JpegNeed& need);

// Writes the picture's red, green and blue (alpha dropped, not blended) at
// `quality` with the quantisation and chroma sampling stb_image_write uses
// for it: quality 0 means 90, then 1..100; 4:4:4 above 90, else 4:2:0.
// With `threads` above 1, bands of the picture are coded at once and joined
// by restart markers; the pixels are the same.
bool writeJpeg(const PageImage& image, std::FILE* file, int quality, int threads = 1);

}  // namespace tilepress
