// PageImage: tilepress's 8-bit RGBA picture buffer, with quarter turns, mirroring and EXIF orientation fixes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace tilepress {

// Width × height pixels of four bytes (red, green, blue, alpha), rows from the
// top, no gap between rows. The buffer comes from malloc so that decoded
// pictures can be adopted without a copy. Belongs to one worker at a time.
class PageImage {
 public:
  PageImage() = default;

  // A picture whose bytes are not set yet; none when it cannot be allocated.
  static std::optional<PageImage> allocate(int width, int height);
  // A picture with every byte set to `fill`; none when it cannot be allocated.
  static std::optional<PageImage> filled(int width, int height, std::uint8_t fill);
  // Takes ownership of a malloc'ed buffer of width × height × 4 bytes.
  static PageImage adopt(std::uint8_t* pixels, int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return !pixels_; }
  std::size_t byteCount() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4; }
  std::uint8_t* data() { return pixels_.get(); }
  const std::uint8_t* data() const { return pixels_.get(); }
  std::uint8_t* pixel(int x, int y) { return pixels_.get() + (static_cast<std::size_t>(y) * width_ + x) * 4; }
  const std::uint8_t* pixel(int x, int y) const {
    return pixels_.get() + (static_cast<std::size_t>(y) * width_ + x) * 4;
  }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> pixels_;
  int width_ = 0;
  int height_ = 0;
};

// Quarter turns: width and height change places. When the new buffer cannot be
// allocated the picture stays as it was and the answer is false.
bool rotateClockwise(PageImage& image);
bool rotateCounterClockwise(PageImage& image);
// Swaps each row end for end, in place.
void mirrorRows(PageImage& image);
// Reverses the order of all pixels (a half turn), in place.
void reversePixels(PageImage& image);
// Turns a picture stored with EXIF orientation 1..8 upright; other values do nothing.
void fixOrientation(PageImage& image, int orientation);

}  // namespace tilepress
