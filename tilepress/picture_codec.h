// Decoding picture files, writing JPEG pages and resampling, over stb (kept private to this file's source).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "tilepress/page_image.h"

namespace tilepress {

// The largest picture, page or resampled photo tilepress holds: 2^28 pixels
// (1 GiB of RGBA). Anything larger counts as a buffer that cannot be allocated.
inline constexpr std::size_t kMaxPixels = std::size_t{1} << 28;

// Decodes the picture at `path` (bytes, used as written) with stb_image as
// RGBA (JPEG, PNG, BMP, PSD, TGA, GIF first frame, HDR, PIC, PNM). None when
// it cannot be opened or decoded, or is larger than kMaxPixels.
std::optional<PageImage> loadPicture(const std::string& path);

// A decoded picture whose quarter turns are still to come: its EXIF
// orientation fix and, when `turn` is set, a clockwise quarter turn after it.
// Scaling a picture down before turning it gives the same pixels for far less
// work and memory than turning the full-size picture first.
struct PendingPicture {
  PageImage stored;     // as decoded from the file
  int orientation = 1;  // EXIF orientation 1..8
  bool turn = false;

  // True when upright and turned the stored width becomes the height.
  bool swapsSides() const { return (orientation >= 5 && orientation <= 8) != turn; }
  // The size once upright and turned.
  int width() const { return swapsSides() ? stored.height() : stored.width(); }
  int height() const { return swapsSides() ? stored.width() : stored.height(); }
};

// loadPicture and the file's EXIF orientation; writes the "load" line (with
// the upright size) for a picture that decoded.
std::optional<PendingPicture> loadPendingPicture(const std::string& path);

// The picture upright and turned, resampled so that it ends up `width` ×
// `height`; without a size (0), or when the target cannot be allocated, at
// its own size.
PageImage finishPicture(PendingPicture picture, int width = 0, int height = 0);

// loadPendingPicture and finishPicture at the picture's own size.
std::optional<PageImage> loadOrientedPicture(const std::string& path);

// Resamples to exactly `width` × `height` (RGBA, alpha not premultiplied,
// linear values, clamped edges, the default filter; a side that keeps its
// length is copied, not filtered). False, and the picture unchanged, when the
// target cannot be allocated.
bool resample(PageImage& image, int width, int height);

// Writes the picture's red, green and blue as a JPEG file (alpha dropped, not
// blended). False when the file cannot be created or written completely.
bool saveJpeg(const PageImage& image, const std::string& path, int quality);

}  // namespace tilepress
