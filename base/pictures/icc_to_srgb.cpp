#include "base/pictures/icc_to_srgb.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include <lcms2.h>

namespace base {

namespace {

bool isCmyk(IccLayout layout) { return layout == IccLayout::Cmyk || layout == IccLayout::InvertedCmyk; }
int bytesPerPixel(IccLayout layout) { return layout == IccLayout::Rgb ? 3 : 4; }

cmsUInt32Number lcmsFormat(IccLayout layout) {
  switch (layout) {
    case IccLayout::Rgba: return TYPE_RGBA_8;
    case IccLayout::Bgra: return TYPE_BGRA_8;
    case IccLayout::Rgb: return TYPE_RGB_8;
    case IccLayout::Cmyk: return TYPE_CMYK_8;
    case IccLayout::InvertedCmyk: return TYPE_CMYK_8_REV;
  }
  return TYPE_RGB_8;
}

struct TransformDeleter {
  void operator()(void* t) const { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(t)); }
};
using Transform = std::shared_ptr<void>;

// What was made of one profile for one pair of layouts.
struct Made {
  std::vector<std::uint8_t> profile;
  IccLayout in = IccLayout::Rgb, out = IccLayout::Rgb;
  Transform transform;  // null: the profile is sRGB, or unusable
  bool unusable = false;
};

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
  Made made{std::vector<std::uint8_t>(profile.begin(), profile.end()), in, out, nullptr, true};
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
