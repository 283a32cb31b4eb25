#include "base/pictures/grey_png_reduction.h"

#include <csetjmp>
#include <algorithm>
#include <cstdint>
#include <vector>

#include <png.h>

namespace pictures {
namespace {

void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onPngWarning(png_structp, png_const_charp) {}

void readFromDevice(png_structp png, png_bytep data, png_size_t size) {
  auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
  if (device->read(reinterpret_cast<char*>(data), qint64(size)) != qint64(size)) png_error(png, "file ends early");
}

// Where one axis's `in` pixels fall on its `out` pixels: pixel i covers
// [i·out, (i+1)·out) and output pixel o covers [o·in, (o+1)·in), in units of
// which every output pixel holds `in`.
struct Span {
  int first;            // the output pixel the input pixel starts in
  std::int64_t inFirst;  // how much of it lies there; the rest lies in the next
};

std::vector<Span> spans(int in, int out) {
  std::vector<Span> all(std::size_t(in), Span{});
  for (int i = 0; i < in; ++i) {
    const std::int64_t start = std::int64_t(i) * out, end = start + out;
    const int first = int(start / in);
    const std::int64_t boundary = std::int64_t(first + 1) * in;
    all[std::size_t(i)] = {first, std::min(end, boundary) - start};
  }
  return all;
}

}  // namespace

bool isPlainGreyPng(QIODevice& device) {
  // The signature, then the header's length, name, size, depth, colour, compression, filter and interlace.
  const QByteArray head = device.peek(29);
  return head.size() == 29 && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR" && head[24] == 8 &&
         head[25] == 0 && head[28] == 0;
}

namespace {

// What the reading builds, kept outside the function that may jump back.
struct Reduction {
  QImage out;
  std::vector<png_byte> row;
  std::vector<std::uint64_t> across, sums, nextSums;
  std::vector<Span> columns, rows;
};

bool readRows(png_structp png, png_infop info, QIODevice& device, QSize size, Reduction& r) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &device, readFromDevice);
  png_read_info(png, info);
  const int width = int(png_get_image_width(png, info)), height = int(png_get_image_height(png, info));
  if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_GRAY ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE || size.isEmpty() || size.width() > width ||
      size.height() > height)
    return false;
  r.out = QImage(size, QImage::Format_RGB32);
  if (r.out.isNull()) return false;
  const int w = size.width(), h = size.height();
  r.row.resize(std::size_t(width));
  r.across.resize(std::size_t(w));
  r.sums.assign(std::size_t(w), 0);
  r.nextSums.assign(std::size_t(w), 0);
  r.columns = spans(width, w);
  r.rows = spans(height, h);
  // Each output pixel gathers width·height units of weight.
  const std::uint64_t whole = std::uint64_t(width) * std::uint64_t(height);
  for (int y = 0; y < height; ++y) {
    png_read_row(png, r.row.data(), nullptr);
    std::fill(r.across.begin(), r.across.end(), 0);
    for (int x = 0; x < width; ++x) {
      const Span& c = r.columns[std::size_t(x)];
      const std::uint64_t value = r.row[std::size_t(x)];
      r.across[std::size_t(c.first)] += value * std::uint64_t(c.inFirst);
      if (c.inFirst < w) r.across[std::size_t(c.first) + 1] += value * std::uint64_t(w - c.inFirst);
    }
    const Span& span = r.rows[std::size_t(y)];
    for (int x = 0; x < w; ++x) {
      r.sums[std::size_t(x)] += r.across[std::size_t(x)] * std::uint64_t(span.inFirst);
      if (span.inFirst < h) r.nextSums[std::size_t(x)] += r.across[std::size_t(x)] * std::uint64_t(h - span.inFirst);
    }
    // No later row reaches this output row: it is whole.
    if (span.inFirst < h || y + 1 == height || r.rows[std::size_t(y) + 1].first != span.first) {
      auto* line = reinterpret_cast<QRgb*>(r.out.scanLine(span.first));
      for (int x = 0; x < w; ++x) {
        const int grey = int((r.sums[std::size_t(x)] + whole / 2) / whole);
        line[x] = qRgb(grey, grey, grey);
      }
      r.sums.swap(r.nextSums);
      std::fill(r.nextSums.begin(), r.nextSums.end(), 0);
    }
  }
  return true;
}

}  // namespace

QImage readGreyPngReduced(QIODevice& device, QSize size) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  Reduction reduction;
  const bool read = info && readRows(png, info, device, size, reduction);
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return read ? reduction.out : QImage();
}

}  // namespace pictures
