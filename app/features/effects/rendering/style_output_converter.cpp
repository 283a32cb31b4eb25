/*
 * Picks a reading path by the rank of the first model output: four dimensions are read as nested
 * lists, one as a flat list, and other ranks give a null picture. Both paths settle the value
 * range before any byte is written, but the nested one estimates it from sampled pixels while the
 * flat one looks at every value. The flat path also has to find a picture size and make the list
 * fit it before a float writer runs. Standard exceptions thrown along the way end as a null
 * picture.
 */
#include "app/features/effects/rendering/style_output_converter.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

double mapToUnit(double v, StyleOutputConverter::Range range) {
  switch (range) {
    case StyleOutputConverter::Range::zeroTo255:
      v /= 255;
      break;
    case StyleOutputConverter::Range::negOneToOne:
      v = (v + 1) / 2;
      break;
    case StyleOutputConverter::Range::zeroToOne:
      break;
  }
  // std::clamp would hand NaN back unchanged, so it becomes 0 first; infinities end at 0 or 1.
  return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

// 0..1 to a byte, truncated toward zero.
inline uchar toByte(double unit) {
  // Converting NaN to an integer is undefined, hence the test. Truncation turns 0.5 (127.5) into
  // 127.
  return std::isnan(unit) ? 0 : static_cast<uchar>(std::clamp(unit * 255, 0.0, 255.0));
}

QImage fromNested(const OnnxValue& value) {
  const OnnxNestedList all = value.nested();
  if (all.size() == 0) return {};
  const OnnxNestedList v = all[0];
  const size_t rows = v.size();
  const size_t cols = rows > 0 ? v[0].size() : 0;
  // Width and channel count are taken from the first row and its first pixel, and the loops below
  // rely on them for the whole picture.
  const size_t ch = cols > 0 ? v[0][0].size() : 0;
  // Only channel-last pictures are read; a planar nested output is not.
  if (ch != 3 || rows == 0 || cols == 0) return {};
  if (rows > INT_MAX || cols > INT_MAX) return {};

  // The range from a grid of at most about 32 × 32 samples.
  const size_t stepY = std::max<size_t>(1, rows / 32);
  // 100 columns give a step of 3 and 34 samples per row; below 64 columns the step is 1.
  const size_t stepX = std::max<size_t>(1, cols / 32);
  double mn = INFINITY, mx = -INFINITY;
  int counted = 0;
  for (size_t y = 0; y < rows; y += stepY) {
    const OnnxNestedList row = v[y];
    for (size_t x = 0; x < cols; x += stepX) {
      const OnnxNestedList px = row[x];
      if (px.size() < 3) continue;
      for (size_t c = 0; c < 3; ++c) {
        const double f = px[c].real();
        // With the running value as first argument, std::min and std::max keep it when f is NaN,
        // so NaN samples do not affect the range.
        mn = std::min(mn, f);
        mx = std::max(mx, f);
      }
      ++counted;
    }
    // Tested only after a whole row: a 63 × 63 picture stops after 17 rows, with 1071 samples.
    if (counted > 1024) break;
  }
  if (counted == 0) return {};
  const auto range = StyleOutputConverter::rangeOf(mn, mx);

  QImage picture(static_cast<int>(cols), static_cast<int>(rows), QImage::Format_RGB888);
  if (picture.isNull()) return {};
  for (size_t y = 0; y < rows; ++y) {
    const OnnxNestedList row = v[y];
    uchar* line = picture.scanLine(static_cast<int>(y));
    for (size_t x = 0; x < cols; ++x) {
      const OnnxNestedList px = row[x];
      for (size_t c = 0; c < 3; ++c) line[x * 3 + c] = toByte(mapToUnit(px[c].real(), range));
    }
  }
  return picture;
}

QImage fromFlat(const std::vector<float>& values, int height, int width, bool interleaved) {
  if (values.empty()) return {};
  const auto [mnIt, mxIt] = std::minmax_element(values.begin(), values.end());
  const double mn = *mnIt, mx = *mxIt;
  std::vector<float> f(values);
  // Lists already within 0..1 skip the mapping. A slight overshoot, such as a maximum of 1.2,
  // still counts as 0..1 and is merely clamped.
  if (mx > 1 || mn < 0) {
    const auto range = StyleOutputConverter::rangeOf(mn, mx);
    for (float& v : f) v = static_cast<float>(mapToUnit(v, range));
  }
  const QSize size = StyleOutputConverter::flatOutputSize(f.size(), height, width);
  if (size.isEmpty()) return {};
  const size_t needed = static_cast<size_t>(size.width()) * static_cast<size_t>(size.height()) * 3;
  // The fallback square may not match the list. For a square input size, 30 values (10 pixels)
  // become 3 × 3 and lose the last 3; 24 values (8 pixels) also become 3 × 3 and gain 3 copies of
  // the last one.
  if (f.size() > needed) {
    f.resize(needed);
  } else if (f.size() < needed) {
    f.resize(needed, f.back());
  }
  return interleaved ? StyleOutputConverter::floatNhwcToImage(f, size.height(), size.width())
                     : StyleOutputConverter::floatNchwToImage(f, size.height(), size.width());
}

}  // namespace

StyleOutputConverter::Range StyleOutputConverter::rangeOf(double min, double max) {
  // The maximum decides first, so −5..200 is read as 0..255 despite its negative minimum. The
  // margins let a 0..1 output stray to −0.05 or 1.3 without changing range.
  if (max > 1.5) return Range::zeroTo255;
  if (min < -0.1) return Range::negOneToOne;
  return Range::zeroToOne;
}

QImage StyleOutputConverter::processOutputs(const OnnxOutputs& outputs, int height, int width, bool interleaved) {
  try {
    if (outputs.empty() || !outputs.front()) return {};
    const OnnxValue& value = *outputs.front();
    if (value.rank() == 4) return fromNested(value);
    if (value.rank() == 1) return fromFlat(value.flat(), height, width, interleaved);
    return {};
  } catch (const std::exception&) {
    return {};
  }
}

QSize StyleOutputConverter::flatOutputSize(size_t count, int height, int width) {
  const size_t pixels = count / 3;
  if (pixels < 1 || height < 1 || width < 1) return {};
  if (count == static_cast<size_t>(height) * static_cast<size_t>(width) * 3) return QSize(width, height);
  const auto g = static_cast<long long>(std::llround(std::sqrt(static_cast<double>(pixels))));
  if (g > INT_MAX) return {};
  const QSize square(static_cast<int>(g), static_cast<int>(g));
  // An exact square wins over the input's aspect: 3600 pixels for a 160 × 90 input give 60 × 60,
  // although 80 × 45 would hold them too.
  if (static_cast<size_t>(g * g) == pixels) return square;
  const double aspect = static_cast<double>(width) / height;
  // 1250 pixels are no square, but a 200 × 100 input has aspect 2, so h = √625 = 25 and w = 50,
  // which fits exactly.
  const long long h = std::llround(std::sqrt(static_cast<double>(pixels) / aspect));
  const long long w = std::llround(aspect * static_cast<double>(h));
  if (h > 0 && w > 0 && h <= INT_MAX && w <= INT_MAX && static_cast<size_t>(h * w) == pixels)
    return QSize(static_cast<int>(w), static_cast<int>(h));
  return square;
}

QImage StyleOutputConverter::floatNhwcToImage(const std::vector<float>& values, int height, int width) {
  QImage picture(width, height, QImage::Format_RGB888);
  // The null test must come first: a negative side gives a null picture, and the cast to size_t
  // would turn it into a huge number.
  if (picture.isNull() || values.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) return {};
  for (int y = 0; y < height; ++y) {
    // QImage pads rows to four bytes, so each row is fetched anew instead of running one pointer
    // through the picture.
    uchar* line = picture.scanLine(y);
    const float* in = values.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    for (int i = 0; i < width * 3; ++i) line[i] = toByte(in[i]);
  }
  return picture;
}

QImage StyleOutputConverter::floatNchwToImage(const std::vector<float>& values, int height, int width) {
  QImage picture(width, height, QImage::Format_RGB888);
  const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (picture.isNull() || values.size() < plane * 3) return {};
  for (int y = 0; y < height; ++y) {
    uchar* line = picture.scanLine(y);
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      // In a 4 × 2 picture a plane holds 8 values, so the green of pixel x = 1, y = 1 is at 8 + 4
      // + 1 = 13.
      for (size_t c = 0; c < 3; ++c) line[x * 3 + static_cast<int>(c)] = toByte(values[c * plane + row + x]);
    }
  }
  return picture;
}

std::vector<float> StyleOutputConverter::nhwcToNchw(const std::vector<float>& values, int height, int width) {
  const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<float> out(values.size());
  // A list too short for the size comes back as zeros of the same length; values beyond the three
  // planes are likewise left 0.
  if (values.size() < plane * 3) return out;
  for (size_t p = 0; p < plane; ++p) {
    for (size_t c = 0; c < 3; ++c) out[c * plane + p] = values[p * 3 + c];
  }
  return out;
}
