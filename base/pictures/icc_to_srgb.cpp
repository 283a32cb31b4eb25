#include "base/pictures/icc_to_srgb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include <lcms2.h>

namespace base {

namespace {

bool isCmyk(IccLayout layout) { return layout == IccLayout::Cmyk || layout == IccLayout::InvertedCmyk; }
int bytesPerPixel(IccLayout layout) { return layout == IccLayout::Rgb || layout == IccLayout::Bgr ? 3 : 4; }

cmsUInt32Number lcmsFormat(IccLayout layout) {
  switch (layout) {
    case IccLayout::Rgba: return TYPE_RGBA_8;
    case IccLayout::Bgra: return TYPE_BGRA_8;
    case IccLayout::Rgb: return TYPE_RGB_8;
    case IccLayout::Bgr: return TYPE_BGR_8;
    case IccLayout::Cmyk: return TYPE_CMYK_8;
    case IccLayout::InvertedCmyk: return TYPE_CMYK_8_REV;
  }
  return TYPE_RGB_8;
}

struct TransformDeleter {
  void operator()(void* t) const { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(t)); }
};
using Transform = std::shared_ptr<void>;

// A profile of primaries and curves applied directly: each sample through
// its curve to linear light, a 3 x 3 matrix into sRGB's primaries, and
// sRGB's curve from a table. LittleCMS takes several times as long per
// pixel, more than decoding the JPEG it came from.
// Fixed point throughout: linear light in kSteps steps, the matrix in
// 1/kUnit.
struct MatrixShaper {
  static constexpr int kSteps = 16384;  // linear light; fine enough at black
  static constexpr int kShift = 12, kUnit = 1 << kShift;
  std::array<std::array<std::int32_t, 256>, 3> linear{};
  std::array<std::array<std::int32_t, 3>, 3> matrix{};
  std::array<std::uint8_t, kSteps + 1> encoded{};

  // Converts one pixel whose red, green and blue are at `p[r]`, `p[1]`, `p[b]`.
  void apply(std::uint8_t* p, int r, int b) const {
    const std::int32_t in[3] = {linear[0][p[r]], linear[1][p[1]], linear[2][p[b]]};
    std::uint8_t out[3];
    for (int c = 0; c < 3; ++c) {
      const std::int32_t v =
          (matrix[c][0] * in[0] + matrix[c][1] * in[1] + matrix[c][2] * in[2] + kUnit / 2) >> kShift;
      out[c] = encoded[std::clamp(v, 0, kSteps)];
    }
    p[r] = out[0], p[1] = out[1], p[b] = out[2];
  }
};

// The 3 x 3 matrix whose columns are the profile's red, green and blue (D50).
std::optional<std::array<std::array<double, 3>, 3>> colorants(cmsHPROFILE profile) {
  std::array<std::array<double, 3>, 3> m{};
  const cmsTagSignature tags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
  for (int c = 0; c < 3; ++c) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, tags[c]));
    if (!xyz) return std::nullopt;
    m[0][c] = xyz->X, m[1][c] = xyz->Y, m[2][c] = xyz->Z;
  }
  return m;
}

std::optional<std::array<std::array<double, 3>, 3>> inverse(const std::array<std::array<double, 3>, 3>& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (std::abs(det) < 1e-9) return std::nullopt;
  std::array<std::array<double, 3>, 3> inv{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inv[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
    }
  return inv;
}

std::shared_ptr<const MatrixShaper> matrixShaper(cmsHPROFILE profile) {
  if (!cmsIsMatrixShaper(profile) || cmsGetColorSpace(profile) != cmsSigRgbData) return nullptr;
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  const auto own = colorants(profile), target = srgb ? colorants(srgb) : std::nullopt;
  if (srgb) cmsCloseProfile(srgb);
  const auto toSrgb = target ? inverse(*target) : std::nullopt;
  if (!own || !toSrgb) return nullptr;
  auto shaper = std::make_shared<MatrixShaper>();
  const cmsTagSignature curves[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
  for (int c = 0; c < 3; ++c) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, curves[c]));
    if (!curve) return nullptr;
    for (int v = 0; v < 256; ++v)
      shaper->linear[c][v] = static_cast<std::int32_t>(
          std::lround(std::clamp(cmsEvalToneCurveFloat(curve, v / 255.0f), 0.0f, 1.0f) * MatrixShaper::kSteps));
    for (int k = 0; k < 3; ++k) {
      double sum = 0;
      for (int i = 0; i < 3; ++i) sum += (*toSrgb)[c][i] * (*own)[i][k];
      // Past this a wide gamut's matrix would overflow the fixed point.
      if (std::abs(sum) > 16) return nullptr;
      shaper->matrix[c][k] = static_cast<std::int32_t>(std::lround(sum * MatrixShaper::kUnit));
    }
  }
  for (int i = 0; i <= MatrixShaper::kSteps; ++i) {
    const double v = double(i) / MatrixShaper::kSteps;
    const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    shaper->encoded[i] = static_cast<std::uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
  }
  return shaper;
}

// Red's and blue's places in a pixel of `layout`.
std::pair<int, int> redAndBlue(IccLayout layout) {
  return layout == IccLayout::Bgra || layout == IccLayout::Bgr ? std::pair{2, 0} : std::pair{0, 2};
}

// What was made of one profile for one pair of layouts.
struct Made {
  std::vector<std::uint8_t> profile;
  IccLayout in = IccLayout::Rgb, out = IccLayout::Rgb;
  Transform transform;  // null: the profile is sRGB, or unusable
  std::shared_ptr<const MatrixShaper> direct;  // the same conversion without LittleCMS
  bool unusable = false;
};

// Whether the direct conversion gives what LittleCMS gives, within a level.
bool sameAsTransform(const MatrixShaper& direct, cmsHTRANSFORM transform, IccLayout layout) {
  const int bpp = bytesPerPixel(layout);
  const auto [r, b] = redAndBlue(layout);
  std::vector<std::uint8_t> samples;
  for (int i = 0; i < 17 * 17 * 17; ++i) {
    const auto level = [](int step) { return static_cast<std::uint8_t>(std::min(255, step * 16)); };
    samples.insert(samples.end(), {level(i % 17), level(i / 17 % 17), level(i / 289)});
    if (bpp == 4) samples.push_back(255);
  }
  std::vector<std::uint8_t> byLcms(samples.size());
  cmsDoTransform(transform, samples.data(), byLcms.data(), static_cast<cmsUInt32Number>(samples.size() / bpp));
  for (std::size_t p = 0; p < samples.size(); p += bpp) {
    direct.apply(&samples[p], r, b);
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(samples[p + c]) - int(byLcms[p + c])) > 1) return false;
  }
  return true;
}

// A profile whose transform leaves every sample within a level of itself is
// sRGB (a camera's or a phone's usual tag): such pictures are left alone.
bool leavesColoursAlone(cmsHTRANSFORM transform, IccLayout layout) {
  constexpr int kSteps = 9;
  const int bpp = bytesPerPixel(layout);
  std::vector<std::uint8_t> before;
  for (int r = 0; r < kSteps; ++r)
    for (int g = 0; g < kSteps; ++g)
      for (int b = 0; b < kSteps; ++b) {
        const auto level = [](int i) { return static_cast<std::uint8_t>(std::min(255, i * 32)); };
        // The order of red and blue does not matter to the comparison.
        before.insert(before.end(), {level(r), level(g), level(b)});
        if (bpp == 4) before.push_back(255);
      }
  std::vector<std::uint8_t> after(before.size());
  cmsDoTransform(transform, before.data(), after.data(), static_cast<cmsUInt32Number>(before.size() / bpp));
  for (std::size_t i = 0; i < before.size(); ++i)
    if (int(i % bpp) < 3 && std::abs(int(before[i]) - int(after[i])) > 1) return false;
  return true;
}

Made make(std::span<const std::uint8_t> profile, IccLayout in, IccLayout out) {
  Made made{std::vector<std::uint8_t>(profile.begin(), profile.end()), in, out, nullptr, nullptr, true};
  cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  if (!source) return made;
  const cmsColorSpaceSignature space = cmsGetColorSpace(source);
  const bool fits = isCmyk(in) ? space == cmsSigCmykData : space == cmsSigRgbData;
  if (fits) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Pixels are converted in place from many threads: no one-pixel cache.
    // The alpha byte is left alone rather than copied: in place it keeps its
    // value, and copying it is a second pass over the picture.
    const cmsUInt32Number flags = cmsFLAGS_NOCACHE;
    // Perceptual: a table-built profile's rendering for photographs; for a
    // profile of primaries and curves the same as the colorimetric one.
    cmsHTRANSFORM t = srgb ? cmsCreateTransform(source, lcmsFormat(in), srgb, lcmsFormat(out), INTENT_PERCEPTUAL, flags)
                           : nullptr;
    if (srgb) cmsCloseProfile(srgb);
    if (t) {
      made.unusable = false;
      if (isCmyk(in) || !leavesColoursAlone(t, in)) {
        made.transform = Transform(t, TransformDeleter());
        if (!isCmyk(in)) {
          made.direct = matrixShaper(source);
          if (made.direct && !sameAsTransform(*made.direct, t, in)) made.direct = nullptr;
        }
      } else {
        cmsDeleteTransform(t);
      }
    }
  }
  cmsCloseProfile(source);
  return made;
}

// The transforms made so far, the most recent last; a few profiles are all a
// shop's photos carry, so the oldest go past kKept.
class Transforms {
 public:
  // The entry for the profile, made on first use; whether it was new.
  std::pair<std::shared_ptr<const Made>, bool> find(std::span<const std::uint8_t> profile, IccLayout in, IccLayout out) {
    const std::string_view key(reinterpret_cast<const char*>(profile.data()), profile.size());
    const std::size_t hash = std::hash<std::string_view>{}(key);
    std::lock_guard lock(mutex_);
    for (const auto& [h, made] : made_) {
      if (h == hash && made->in == in && made->out == out && made->profile.size() == profile.size() &&
          std::equal(profile.begin(), profile.end(), made->profile.begin()))
        return {made, false};
    }
    // Made under the lock: the same profile arriving on several threads at
    // once is parsed once.
    made_.emplace_back(hash, std::make_shared<Made>(make(profile, in, out)));
    if (made_.size() > kKept) made_.pop_front();
    return {made_.back().second, true};
  }

 private:
  static constexpr std::size_t kKept = 16;
  std::mutex mutex_;
  std::deque<std::pair<std::size_t, std::shared_ptr<Made>>> made_;
};

Transforms& transforms() {
  static Transforms* const all = [] {
    // Damaged profiles are ordinary input: LittleCMS says nothing of them.
    cmsSetLogErrorHandler(nullptr);
    return new Transforms;
  }();
  return *all;
}

}  // namespace

IccOutcome iccToSrgb(std::span<const std::uint8_t> profile, IccLayout in, IccLayout out, std::uint8_t* pixels,
                     int width, int height, std::ptrdiff_t stride) {
  const bool layoutsFit = isCmyk(in) ? (out == IccLayout::Rgba || out == IccLayout::Bgra) : in == out && !isCmyk(out);
  if (!layoutsFit || profile.empty() || !pixels || width <= 0 || height <= 0) return IccOutcome::Unusable;
  // Held while the conversion runs, even if other profiles push it out meanwhile.
  const auto [made, fresh] = transforms().find(profile, in, out);
  if (made->unusable) return fresh ? IccOutcome::Unusable : IccOutcome::UnusableSeen;
  if (!made->transform) return IccOutcome::AlreadySrgb;
  if (made->direct) {
    const int bpp = bytesPerPixel(in);
    const auto [r, b] = redAndBlue(in);
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = pixels + y * stride;
      for (int x = 0; x < width; ++x) made->direct->apply(row + x * bpp, r, b);
    }
    return IccOutcome::Converted;
  }
  const auto transform = static_cast<cmsHTRANSFORM>(made->transform.get());
  // In place, row by row: each pixel is read whole before its own bytes are
  // written, and CMYK and RGBA pixels take the same four bytes.
  const int alphaAt = out == IccLayout::Rgba || out == IccLayout::Bgra ? 3 : -1;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = pixels + y * stride;
    cmsDoTransform(transform, row, row, static_cast<cmsUInt32Number>(width));
    if (isCmyk(in) && alphaAt >= 0)
      for (int x = 0; x < width; ++x) row[x * 4 + alphaAt] = 255;
  }
  return IccOutcome::Converted;
}

}  // namespace base
