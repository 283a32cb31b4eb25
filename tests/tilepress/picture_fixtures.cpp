#include "tests/tilepress/picture_fixtures.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace fixtures {

namespace {

void appendToString(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

void put16(std::string& out, unsigned v, bool bigEndian) {
  const char hi = static_cast<char>((v >> 8) & 0xFF), lo = static_cast<char>(v & 0xFF);
  out += bigEndian ? hi : lo;
  out += bigEndian ? lo : hi;
}

void put32(std::string& out, std::uint32_t v, bool bigEndian) {
  put16(out, bigEndian ? v >> 16 : v & 0xFFFF, bigEndian);
  put16(out, bigEndian ? v & 0xFFFF : v >> 16, bigEndian);
}

}  // namespace

tilepress::PageImage solid(int width, int height, Colour c) {
  auto image = tilepress::PageImage::allocate(width, height);
  if (!image) throw std::runtime_error("cannot allocate fixture picture");
  fillRect(*image, 0, 0, width, height, c);
  return std::move(*image);
}

void fillRect(tilepress::PageImage& image, int x, int y, int w, int h, Colour c) {
  const int x1 = std::min(image.width(), x + w), y1 = std::min(image.height(), y + h);
  for (int row = std::max(0, y); row < y1; ++row) {
    for (int col = std::max(0, x); col < x1; ++col) {
      std::uint8_t* p = image.pixel(col, row);
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  }
}

std::string encodeJpeg(const tilepress::PageImage& image, int quality) {
  std::string out;
  stbi_write_jpg_to_func(&appendToString, &out, image.width(), image.height(), 4, image.data(), quality);
  return out;
}

std::string exifSegment(int orientation, bool bigEndian) {
  std::string tiff = bigEndian ? "MM" : "II";
  put16(tiff, 42, bigEndian);
  put32(tiff, 8, bigEndian);           // first directory right after the header
  put16(tiff, 1, bigEndian);           // one entry
  put16(tiff, 0x0112, bigEndian);      // orientation
  put16(tiff, 3, bigEndian);           // SHORT
  put32(tiff, 1, bigEndian);           // one value
  put16(tiff, static_cast<unsigned>(orientation), bigEndian);
  put16(tiff, 0, bigEndian);           // value padding
  put32(tiff, 0, bigEndian);           // no next directory
  std::string segment = "\xFF\xE1";
  put16(segment, static_cast<unsigned>(2 + 6 + tiff.size()), true);
  segment.append("Exif\0\0", 6);
  return segment + tiff;
}

std::string withExifOrientation(const std::string& jpeg, int orientation, bool bigEndian) {
  return jpeg.substr(0, 2) + exifSegment(orientation, bigEndian) + jpeg.substr(2);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writePng(const std::filesystem::path& path, const tilepress::PageImage& image) {
  std::string out;
  stbi_write_png_to_func(&appendToString, &out, image.width(), image.height(), 4, image.data(), image.width() * 4);
  writeFile(path, out);
}

void writeJpeg(const std::filesystem::path& path, const tilepress::PageImage& image, int orientation, int quality) {
  const std::string jpeg = encodeJpeg(image, quality);
  writeFile(path, orientation > 0 ? withExifOrientation(jpeg, orientation) : jpeg);
}

Colour Decoded::at(int x, int y) const {
  const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

Decoded decodeFile(const std::filesystem::path& path) {
  Decoded d;
  int channels = 0;
  stbi_uc* pixels = stbi_load(path.c_str(), &d.width, &d.height, &channels, 4);
  if (!pixels) return Decoded{};
  d.rgba.assign(pixels, pixels + static_cast<std::size_t>(d.width) * d.height * 4);
  stbi_image_free(pixels);
  return d;
}

}  // namespace fixtures
