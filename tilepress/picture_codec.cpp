#include "tilepress/picture_codec.h"

#include <cstdio>
#include <cstring>

#include "tilepress/diagnostics.h"
#include "tilepress/exif_orientation.h"

// stb stays private to this source file: its functions are static here, so
// another library in the same program may carry its own copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>

namespace tilepress {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openFile(const std::string& path, const char* mode) {
  if (path.find('\0') != std::string::npos) return nullptr;
  return File(std::fopen(path.c_str(), mode));
}

struct JpegSink {
  FILE* file;
  bool failed = false;
};

void writeToSink(void* context, void* data, int size) {
  auto* sink = static_cast<JpegSink*>(context);
  if (sink->failed || size <= 0) return;
  if (std::fwrite(data, 1, static_cast<std::size_t>(size), sink->file) != static_cast<std::size_t>(size)) {
    sink->failed = true;
  }
}

}  // namespace

std::optional<PageImage> loadPicture(const std::string& path) {
  File f = openFile(path, "rb");
  if (!f) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  // Refuse absurd sizes before the decoder allocates for them.
  if (!stbi_info_from_file(f.get(), &w, &h, &channels) || w <= 0 || h <= 0 ||
      static_cast<std::size_t>(w) * static_cast<std::size_t>(h) > kMaxPixels) {
    return std::nullopt;
  }
  stbi_uc* pixels = stbi_load_from_file(f.get(), &w, &h, &channels, 4);
  if (!pixels) return std::nullopt;
  return PageImage::adopt(pixels, w, h);
}

std::optional<PendingPicture> loadPendingPicture(const std::string& path) {
  auto image = loadPicture(path);
  if (!image) return std::nullopt;
  PendingPicture picture{std::move(*image), readExifOrientation(path), false};
  logLine("Tilepress: load " + path + " raw=" + std::to_string(picture.stored.width()) + "x" +
          std::to_string(picture.stored.height()) + " exif=" + std::to_string(picture.orientation) +
          " final=" + std::to_string(picture.width()) + "x" + std::to_string(picture.height()));
  return picture;
}

PageImage finishPicture(PendingPicture picture, int width, int height) {
  if (width > 0 && height > 0) {
    // Scaled first to the size that the turns make width × height.
    if (picture.swapsSides()) {
      resample(picture.stored, height, width);
    } else {
      resample(picture.stored, width, height);
    }
  }
  fixOrientation(picture.stored, picture.orientation);
  if (picture.turn) rotateClockwise(picture.stored);
  return std::move(picture.stored);
}

std::optional<PageImage> loadOrientedPicture(const std::string& path) {
  auto picture = loadPendingPicture(path);
  if (!picture) return std::nullopt;
  return finishPicture(std::move(*picture));
}

bool resample(PageImage& image, int width, int height) {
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
                    STBIR_TYPE_UINT8, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, horizontal, vertical,
                    STBIR_COLORSPACE_LINEAR, nullptr)) {
    return false;
  }
  image = std::move(*target);
  return true;
}

bool saveJpeg(const PageImage& image, const std::string& path, int quality) {
  if (image.empty()) return false;
  File f = openFile(path, "wb");
  if (!f) return false;
  std::setvbuf(f.get(), nullptr, _IOFBF, 1 << 20);
  JpegSink sink{f.get()};
  // Four components: the encoder reads red, green and blue and skips alpha.
  const bool encoded =
      stbi_write_jpg_to_func(&writeToSink, &sink, image.width(), image.height(), 4, image.data(), quality) != 0;
  const bool flushed = std::fflush(f.get()) == 0 && !std::ferror(f.get());
  const bool closed = std::fclose(f.release()) == 0;
  return encoded && !sink.failed && flushed && closed;
}

}  // namespace tilepress
