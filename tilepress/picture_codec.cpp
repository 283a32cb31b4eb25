#include "tilepress/picture_codec.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "base/pictures/embedded_icc_profile.h"
#include "base/pictures/icc_to_srgb.h"
#include "base/uncompressed_pixels.h"
#include "tilepress/diagnostics.h"
#include "tilepress/exif_orientation.h"
#include "tilepress/jpeg_codec.h"

// stb stays private to this source file: its functions are static here, so
// another library in the same program may carry its own copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

namespace tilepress {

namespace {

std::atomic<bool> scaledJpegDecoding{true};
std::atomic<std::int64_t> decodeCount{0};

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openFile(const std::string& path, const char* mode) {
  if (path.find('\0') != std::string::npos) return nullptr;
  return File(std::fopen(path.c_str(), mode));
}

// The whole file; none when it cannot be read or is too large for stb's
// int lengths (no picture within kMaxPixels needs that much).
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
  File f = openFile(path, "rb");
  if (!f) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  for (;;) {
    const std::size_t size = bytes.size();
    if (size > static_cast<std::size_t>(INT_MAX) - kChunk) return std::nullopt;
    bytes.resize(size + kChunk);
    const std::size_t got = std::fread(bytes.data() + size, 1, kChunk, f.get());
    bytes.resize(size + got);
    if (got < kChunk) break;
  }
  if (std::ferror(f.get())) return std::nullopt;
  return bytes;
}

bool looksLikeJpeg(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}


// What stb holds at most while decoding a picture of `pixels` as RGBA: a
// PNG's inflated rows beside the pixels, then the pixels beside their
// conversion to four channels; a progressive JPEG's coefficients likewise.
constexpr std::size_t kStbBytesPerPixel = 8;

std::optional<PageImage> decodeWithStb(const std::vector<std::uint8_t>& bytes) {
  const int length = static_cast<int>(bytes.size());
  int w = 0, h = 0, channels = 0;
  // Refuse absurd sizes before the decoder allocates for them.
  if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels) || w <= 0 || h <= 0) return std::nullopt;
  const std::size_t pixelCount = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  if (pixelCount > kMaxPixels || pixelCount * kStbBytesPerPixel > kDecodeBudgetBytes) return std::nullopt;
  const DecodeRoom room(pixelCount * kStbBytesPerPixel);
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4);
  if (!pixels) return std::nullopt;
  return PageImage::adopt(pixels, w, h);
}

// Turns the decoded RGBA (or CMYK) picture's colours from its file's
// profile into sRGB, which the pages are made in. False when CMYK pixels
// could not be turned into RGBA.
bool intoSrgb(PageImage& image, const std::vector<std::uint8_t>& profile, base::IccLayout layout,
              const std::string& path) {
  if (profile.empty()) return layout == base::IccLayout::Rgba;
  const base::IccOutcome outcome =
      base::iccToSrgb(profile, layout, base::IccLayout::Rgba, image.data(), image.width(), image.height(),
                      std::ptrdiff_t{image.width()} * 4);
  if (outcome == base::IccOutcome::Unusable) logLine("Tilepress: colour profile ignored (unreadable) in " + path);
  return layout == base::IccLayout::Rgba || outcome == base::IccOutcome::Converted;
}

// The size the decoded picture must cover in its stored orientation.
std::pair<int, int> storedNeed(const PictureInfo& info, int width, int height) {
  return info.swapsSides() ? std::pair{height, width} : std::pair{width, height};
}

}  // namespace

std::optional<PendingPicture> loadPendingPicture(const std::string& path, const FitRule& fit) {
  const auto bytes = readWholeFile(path);
  if (!bytes) return std::nullopt;
  // Its decoders fill what a file cut short lacks with black or grey: such
  // a file stays out, before anything is allocated for the picture it claims.
  if (base::endsBeforeItsPixels(bytes->data(), std::int64_t(bytes->size()))) return std::nullopt;
  decodeCount.fetch_add(1);
  PendingPicture picture;
  picture.info.orientation = exifOrientationFromBytes(bytes->data(), std::min(bytes->size(), kExifSearchBytes));
  auto applyFit = [&](int storedWidth, int storedHeight) {
    picture.info.storedWidth = storedWidth;
    picture.info.storedHeight = storedHeight;
    if (!fit) return;
    const PictureFit wanted = fit(picture.info.uprightWidth(), picture.info.uprightHeight());
    picture.info.turn = wanted.turn;
    picture.width = wanted.width;
    picture.height = wanted.height;
  };

  bool decoded = false;
  if (scaledJpegDecoding.load() && looksLikeJpeg(*bytes)) {
    JpegDecoded jpeg = decodeJpeg(bytes->data(), bytes->size(), [&](int fullWidth, int fullHeight) {
      applyFit(fullWidth, fullHeight);
      return picture.width > 0 && picture.height > 0 ? storedNeed(picture.info, picture.width, picture.height)
                                                     : std::pair{0, 0};
    });
    // A damaged JPEG stays out rather than drawn grey where its data is missing.
    if (jpeg.outcome == JpegDecoded::Outcome::Damaged) return std::nullopt;
    if (jpeg.outcome == JpegDecoded::Outcome::Decoded) {
      const base::IccLayout layout = !jpeg.cmyk           ? base::IccLayout::Rgba
                                     : jpeg.invertedCmyk ? base::IccLayout::InvertedCmyk
                                                         : base::IccLayout::Cmyk;
      // CMYK whose profile cannot be applied goes the way of CMYK without one.
      decoded = intoSrgb(jpeg.image, jpeg.iccProfile, layout, path);
      if (decoded) picture.stored = std::move(jpeg.image);
    }
  }
  if (!decoded) {
    auto image = decodeWithStb(*bytes);
    if (!image) return std::nullopt;
    applyFit(image->width(), image->height());
    // stb reads no profile: a PNG's is taken from its iCCP chunk. CMYK
    // reaches here only when its profile was found unusable.
    const base::EmbeddedIccProfile embedded = base::embeddedIccProfile(bytes->data(), std::int64_t(bytes->size()));
    if (embedded.jpegComponents != 4) intoSrgb(*image, embedded.profile, base::IccLayout::Rgba, path);
    picture.stored = std::move(*image);
  }
  picture.opaque = looksLikeJpeg(*bytes);  // JPEG has no alpha: decoders give 255
  writeLoadLine(path, picture.info);
  return picture;
}

void writeLoadLine(const std::string& path, const PictureInfo& info) {
  logLine("Tilepress: load " + path + " raw=" + std::to_string(info.storedWidth) + "x" +
          std::to_string(info.storedHeight) + " exif=" + std::to_string(info.orientation) +
          " final=" + std::to_string(info.uprightWidth()) + "x" + std::to_string(info.uprightHeight()));
}

PageImage finishPicture(PendingPicture picture) {
  if (picture.width > 0 && picture.height > 0) {
    const auto [w, h] = storedNeed(picture.info, picture.width, picture.height);
    resample(picture.stored, w, h, picture.opaque);
  }
  fixOrientation(picture.stored, picture.info.orientation);
  if (picture.info.turn) rotateClockwise(picture.stored);
  return std::move(picture.stored);
}

std::optional<PageImage> loadOrientedPicture(const std::string& path) {
  auto picture = loadPendingPicture(path);
  if (!picture) return std::nullopt;
  return finishPicture(std::move(*picture));
}

bool resample(PageImage& image, int width, int height, bool opaque) {
  if (image.empty() || width <= 0 || height <= 0) return false;
  if (width == image.width() && height == image.height()) return true;
  if (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxPixels) return false;
  auto target = PageImage::allocate(width, height);
  if (!target) return false;
  // A box filter at scale 1 copies the pixels; any other filter would blur a
  // side whose length does not change.
  const stbir_filter horizontal = width == image.width() ? STBIR_FILTER_BOX : STBIR_FILTER_DEFAULT;
  const stbir_filter vertical = height == image.height() ? STBIR_FILTER_BOX : STBIR_FILTER_DEFAULT;
  if (!stbir_resize(image.data(), image.width(), image.height(), 0, target->data(), width, height, 0,
                    STBIR_TYPE_UINT8, 4, opaque ? STBIR_ALPHA_CHANNEL_NONE : 3, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, horizontal, vertical,
                    STBIR_COLORSPACE_LINEAR, nullptr)) {
    return false;
  }
  image = std::move(*target);
  return true;
}

bool isUnfinishedPageName(std::string_view name, std::string_view pageName) {
  const std::size_t tail = std::strlen(kUnfinishedPageSuffix);
  return name.size() == pageName.size() + tail && name.substr(0, pageName.size()) == pageName &&
         name[pageName.size()] == '.';
}

bool saveJpeg(const PageImage& image, const std::string& path, int quality, int threads, int* error) {
  auto failed = [&](int code) {
    if (error) *error = code != 0 ? code : EIO;
    return false;
  };
  if (image.empty()) return failed(EINVAL);
  if (path.find('\0') != std::string::npos) return failed(EINVAL);
  // A page is written under a name of its own beside it and renamed into
  // place once whole, so a run killed half-way (cancelled, or its host gone)
  // leaves only whole pages under their names, which the next run may reuse.
  // Something there that is no file (a device) is written as it is.
  struct stat existing {};
  const bool inPlace = ::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
  std::string written = inPlace ? path : path + kUnfinishedPageSuffix;
  errno = 0;
  File f;
  if (inPlace) {
    f = openFile(path, "wb");
  } else if (const int fd = ::mkstemp(written.data()); fd >= 0) {
    // The pages hold customers' photos: private to the user, as mkstemp makes it.
    ::fchmod(fd, 0600);
    f = File(::fdopen(fd, "wb"));
    if (!f) {
      const int code = errno;
      ::close(fd);
      std::remove(written.c_str());
      return failed(code);
    }
  }
  if (!f) return failed(errno);
  std::setvbuf(f.get(), nullptr, _IOFBF, 1 << 20);
  // The first failing step's errno: the buffer may only be found not to fit
  // at the flush or the close.
  int code = 0;
  const bool encoded = writeJpeg(image, f.get(), quality, threads);
  if (!encoded) code = errno;
  const bool flushed = std::fflush(f.get()) == 0 && !std::ferror(f.get());
  if (!flushed && code == 0) code = errno;
  const bool closed = std::fclose(f.release()) == 0;
  if (!closed && code == 0) code = errno;
  bool placed = encoded && flushed && closed;
  if (placed && !inPlace && ::rename(written.c_str(), path.c_str()) != 0) {
    code = errno;
    placed = false;
  }
  if (placed) return true;
  // No cut-off page is left behind for anyone to take as whole (a device
  // such as /dev/full is no page and stays).
  if (!inPlace) {
    std::remove(written.c_str());
  } else if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    std::remove(path.c_str());
  }
  return failed(code);
}

void setScaledJpegDecoding(bool on) { scaledJpegDecoding.store(on); }

std::int64_t pictureDecodeCount() { return decodeCount.load(); }

}  // namespace tilepress
