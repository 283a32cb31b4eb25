/*
 * Darkens a styled picture along the edges of its source photo and shifts its brightness toward
 * the photo's, more strongly inside faces. The photo is brought to the styled size, reduced to
 * brightness and smoothed, and that one smoothed map feeds both the edge detection and the
 * brightness shift. Brightness, edges and face mask are row-by-row lists with one entry per pixel,
 * so they must share the same width and height for a single index to serve them all.
 */
#include "app/features/effects/rendering/style_refinement.h"

#include <algorithm>
#include <cmath>

namespace {

// Edge strengths up to this value cause no darkening.
constexpr double kEdgeThreshold = 0.2;
// The share of a pixel's value that the strongest edge takes away.
constexpr double kEdgeDarkeningPrint = 0.35;
constexpr double kEdgeDarkeningScreen = 0.25;
// The share of the brightness gap to the photo that is closed.
constexpr double kDetailInsideFaces = 0.3;
constexpr double kDetailOutsideFaces = 0.15;

double edgeWeight(double e) {
  // The zero branch also keeps std::pow from a negative base, which would give NaN. A strength of
  // 0.6 gives a = 0.5 and a weight of about 0.57, so print darkening is about 20 percent.
  const double a = e > kEdgeThreshold ? (e - kEdgeThreshold) / (1 - kEdgeThreshold) : 0.0;
  return std::clamp(std::pow(a, 0.8), 0.0, 1.0);
}

}  // namespace

std::vector<uint8_t> StyleRefinement::lumaList(const QImage& picture) {
  // Fixes the layout at three bytes per pixel, red first, which the indexing below depends on.
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  std::vector<uint8_t> luma(static_cast<size_t>(rgb.width()) * static_cast<size_t>(rgb.height()));
  size_t i = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* line = rgb.constScanLine(y);
    for (int x = 0; x < rgb.width(); ++x, ++i) {
      const double l = 0.299 * line[x * 3] + 0.587 * line[x * 3 + 1] + 0.114 * line[x * 3 + 2];
      luma[i] = static_cast<uint8_t>(std::clamp(std::lround(l), 0L, 255L));
    }
  }
  return luma;
}

std::vector<uint8_t> StyleRefinement::blurLuma3x3(const std::vector<uint8_t>& luma, int width, int height) {
  // Starting from a copy leaves the outermost pixels unblurred, and reading from luma keeps
  // finished averages out of their neighbours' sums.
  std::vector<uint8_t> out(luma);
  for (int y = 1; y < height - 1; ++y) {
    for (int x = 1; x < width - 1; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        const size_t row = static_cast<size_t>(y + dy) * static_cast<size_t>(width);
        for (int dx = -1; dx <= 1; ++dx) sum += luma[row + static_cast<size_t>(x + dx)];
      }
      out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(std::lround(sum / 9.0));
    }
  }
  return out;
}

std::vector<float> StyleRefinement::sobelMagnitude(const std::vector<uint8_t>& luma, int width, int height) {
  // The outermost pixels lack neighbours and stay 0, so they are never darkened.
  std::vector<float> out(luma.size(), 0.0f);
  const auto at = [&](int x, int y) {
    return static_cast<int>(luma[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]);
  };
  for (int y = 1; y < height - 1; ++y) {
    for (int x = 1; x < width - 1; ++x) {
      const int tl = at(x - 1, y - 1), t = at(x, y - 1), tr = at(x + 1, y - 1);
      const int l = at(x - 1, y), r = at(x + 1, y);
      const int bl = at(x - 1, y + 1), b = at(x, y + 1), br = at(x + 1, y + 1);
      const int gx = (tr + 2 * r + br) - (tl + 2 * l + bl);
      const int gy = (bl + 2 * b + br) - (tl + 2 * t + tr);
      // Each gradient reaches at most 4 × 255 = 1020, and 1020 × √2 is about 1442.5, so the
      // quotient stays below 1. A straight black-to-white step gives about 0.71.
      const double e = std::sqrt(static_cast<double>(gx) * gx + static_cast<double>(gy) * gy) / 1443;
      out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          static_cast<float>(std::clamp(e, 0.0, 1.0));
    }
  }
  return out;
}

std::vector<uint8_t> StyleRefinement::faceMask(int width, int height, QSize sourceSize,
                                               const QList<FaceBoundingBox>& faces) {
  std::vector<uint8_t> mask(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), 0);
  if (faces.isEmpty() || width < 1 || height < 1 || sourceSize.isEmpty()) return mask;
  const double sx = static_cast<double>(width) / sourceSize.width();
  const double sy = static_cast<double>(height) / sourceSize.height();
  for (const FaceBoundingBox& face : faces) {
    // A box that is not a number stops the marking; earlier boxes stay marked.
    if (!std::isfinite(face.left) || !std::isfinite(face.top) || !std::isfinite(face.width) ||
        !std::isfinite(face.height))
      break;
    const double bw = face.width * sx;
    const double bh = face.height * sy;
    // Boxes grow by a fifth on each side. At half scale, left 100 and width 50 become 50 and 25,
    // so the marking starts at 45 and runs 35 wide, to 80.
    const double x0 = std::clamp(face.left * sx - 0.2 * bw, 0.0, width - 1.0);
    const double y0 = std::clamp(face.top * sy - 0.2 * bh, 0.0, height - 1.0);
    // x0 is at most width − 1, so the upper bound is at least 1 and the clamp stays valid.
    const double bw2 = std::clamp(1.4 * bw, 1.0, width - x0);
    const double bh2 = std::clamp(1.4 * bh, 1.0, height - y0);
    const int top = static_cast<int>(std::floor(y0));
    const int bottom = std::min(height - 1, static_cast<int>(std::ceil(y0 + bh2)));
    const int left = static_cast<int>(std::floor(x0));
    const int right = std::min(width - 1, static_cast<int>(std::ceil(x0 + bw2)));
    for (int y = top; y <= bottom; ++y) {
      std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * static_cast<size_t>(width) +
                                                              static_cast<size_t>(left)),
                  right - left + 1, uint8_t{1});
    }
  }
  return mask;
}

QImage StyleRefinement::refine(bool highQuality, const QImage& styled, const QImage& source,
                               const QList<FaceBoundingBox>& faces) {
  QImage out = styled.convertToFormat(QImage::Format_RGB888);
  const int w = out.width(), h = out.height();
  if (out.isNull() || source.isNull()) return {};
  const QImage base =
      source.size() == out.size() ? source : source.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  const std::vector<uint8_t> blurred = blurLuma3x3(lumaList(base), w, h);
  const std::vector<float> edges = sobelMagnitude(blurred, w, h);
  // Face boxes are in the photo's own pixels, so its original size is passed, not that of the
  // scaled copy.
  const std::vector<uint8_t> mask = faceMask(w, h, source.size(), faces);
  const double darkening = highQuality ? kEdgeDarkeningPrint : kEdgeDarkeningScreen;

  size_t i = 0;
  for (int y = 0; y < h; ++y) {
    uchar* line = out.scanLine(y);
    for (int x = 0; x < w; ++x, ++i) {
      double rgb[3] = {double(line[x * 3]), double(line[x * 3 + 1]), double(line[x * 3 + 2])};
      const double k = edgeWeight(edges[i]) * darkening;
      if (k > 0) {
        for (double& c : rgb) c *= 1 - k;
      }
      // Measured after the darkening, so the shift below makes up for part of it. The weights
      // match those in lumaList, keeping both brightness values comparable.
      const double styledLuma = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
      const double s = mask[i] ? kDetailInsideFaces : kDetailOutsideFaces;
      // With the photo at 200 and the styled pixel at 100, d is 30 inside a face and 15 elsewhere.
      // Adding the same d to all three channels keeps their differences unless one is clamped.
      const double d = (blurred[i] / 255.0 - styledLuma / 255) * s * 255;
      for (int c = 0; c < 3; ++c) line[x * 3 + c] = static_cast<uchar>(std::lround(std::clamp(rgb[c] + d, 0.0, 255.0)));
    }
  }
  return out;
}
