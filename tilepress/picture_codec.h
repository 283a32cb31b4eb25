// Reading picture files (JPEG over libjpeg-turbo at a reduced scale, the rest over stb), resampling and writing JPEG pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tilepress/decode_room.h"
#include "tilepress/page_image.h"

namespace tilepress {

// The largest picture, page or resampled photo tilepress holds: 2^28 pixels
// (1 GiB of RGBA). Anything larger counts as a buffer that cannot be allocated.
inline constexpr std::size_t kMaxPixels = std::size_t{1} << 28;

// A picture file's full size as stored, its EXIF orientation and whether a
// clockwise quarter turn follows the orientation fix.
struct PictureInfo {
  int storedWidth = 0;
  int storedHeight = 0;
  int orientation = 1;  // EXIF orientation 1..8
  bool turn = false;

  bool uprightSwaps() const { return orientation >= 5 && orientation <= 8; }
  // True when upright and turned the stored width becomes the height.
  bool swapsSides() const { return uprightSwaps() != turn; }
  int uprightWidth() const { return uprightSwaps() ? storedHeight : storedWidth; }
  int uprightHeight() const { return uprightSwaps() ? storedWidth : storedHeight; }
  // The full size once upright and turned.
  int width() const { return swapsSides() ? storedHeight : storedWidth; }
  int height() const { return swapsSides() ? storedWidth : storedHeight; }
};

// What a caller wants of a picture once its upright size is known: the
// quarter turn and the size to end at (0 × 0: its own size).
struct PictureFit {
  bool turn = false;
  int width = 0;
  int height = 0;
};
using FitRule = std::function<PictureFit(int uprightWidth, int uprightHeight)>;

// A decoded picture whose scaling and quarter turns are still to come.
// Scaling down before turning gives the same pixels for far less work and
// memory than turning the full-size picture first; a JPEG is decoded at
// the smallest DCT scale that still covers the size it ends at.
struct PendingPicture {
  PictureInfo info;
  PageImage stored;     // as decoded, in the stored orientation
  bool opaque = false;  // every alpha is 255 (a JPEG)
  int width = 0;        // the size to end at, upright and turned; 0: its own
  int height = 0;
};

// Reads the file at `path` (bytes, used as written) and decodes it as RGBA
// (JPEG; PNG, BMP, PSD, TGA, GIF first frame, HDR, PIC, PNM through stb, as
// is any JPEG libjpeg-turbo refuses). Writes the "load" line for a picture
// that decoded. None when the file cannot be read or decoded, holds a
// damaged JPEG or ends before the pixels its header lays out (an
// uncompressed BMP or PNM cut short), is larger than kMaxPixels or needs more than
// kDecodeBudgetBytes to decode.
std::optional<PendingPicture> loadPendingPicture(const std::string& path, const FitRule& fit = {});

// The "load" line: the path, the stored full size, the orientation and the
// upright size.
void writeLoadLine(const std::string& path, const PictureInfo& info);

// The picture scaled to its wanted size, then upright and turned; at its own
// size when none was asked for or the target cannot be allocated.
PageImage finishPicture(PendingPicture picture);

// loadPendingPicture and finishPicture at the picture's own size, upright.
std::optional<PageImage> loadOrientedPicture(const std::string& path);

// Resamples to exactly `width` × `height` (RGBA, alpha not premultiplied,
// linear values, clamped edges, the default filter; a side that keeps its
// length is copied, not filtered). An `opaque` picture (every alpha 255)
// skips the alpha weighting, which cannot change it. False, and the picture
// unchanged, when the target cannot be allocated.
bool resample(PageImage& image, int width, int height, bool opaque = false);

// A page is written under "<path>" + kUnfinishedPageSuffix (mkstemp fills in
// the six X) and renamed to its path once whole.
inline constexpr const char* kUnfinishedPageSuffix = ".XXXXXX";
// Whether `name` (a file name without folder) is that of page `pageName` while it was being written.
bool isUnfinishedPageName(std::string_view name, std::string_view pageName);

// Writes the picture's red, green and blue as a JPEG file (alpha dropped, not
// blended), coded on up to `threads` threads. False when the file cannot be
// created or written completely, with the errno of the step that failed in
// *error; a file written in part is removed.
bool saveJpeg(const PageImage& image, const std::string& path, int quality, int threads = 1, int* error = nullptr);

// For tests: off sends every JPEG through stb at full size, the path any
// JPEG libjpeg-turbo refuses takes.
void setScaledJpegDecoding(bool on);
// For tests: how many picture files have been decoded in this process.
std::int64_t pictureDecodeCount();

}  // namespace tilepress
