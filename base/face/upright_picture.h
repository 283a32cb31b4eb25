// Decodes encoded picture bytes into upright pixels (EXIF orientation applied),
// reduced while decoding where the format allows it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <opencv2/core.hpp>

namespace face {

// Pictures with more pixels than this are refused before anything is allocated.
inline constexpr int64_t kMaxPicturePixels = int64_t(1) << 28;

struct UprightPicture {
  cv::Mat bgr;      // upright, 8-bit BGR; may be smaller than the picture
  int width = 0;    // the picture's upright full size in pixels
  int height = 0;
  int orientation = 1;
};

enum class DecodeStatus { kOk, kUndecodable, kTooLarge };

// `minShorterSide`: the decoded pixels may be reduced (JPEG scaled decoding) as
// long as their shorter side keeps at least this many pixels.
DecodeStatus decodeUpright(std::span<const uint8_t> bytes, int minShorterSide, UprightPicture& out);

// Turns stored pixels into upright ones for EXIF orientation 1..8 (others: unchanged).
void applyOrientation(cv::Mat& pixels, int orientation);

}  // namespace face
