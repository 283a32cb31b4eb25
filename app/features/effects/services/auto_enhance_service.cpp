/*
 * Suggests effect values for a photo from the statistics of a small sample. analyze sends the path
 * to a worker, where analyzeFile decodes the sample and computeStats reduces it to percentiles,
 * means and deviations. Back in the coroutine, computeAdjustments derives raw values, blend pulls
 * them towards the defaults by the strength, and buildDescription words the entries. These steps
 * are static and share no state, so analyses in flight at once do not disturb each other.
 */
#include "app/features/effects/services/auto_enhance_service.h"

#include <QFileInfo>
#include <QImage>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <qcoro/qcorofuture.h>

#include "app/core/localization/tr.h"
#include "app/core/services/picture_decoder.h"

namespace {

// Works from the histogram, so it takes 256 steps however many pixels were counted. `n` must not
// be 0; computeStats returns early in that case.
double stdDev(const std::array<int, 256>& histogram, double mean, int n) {
  double sum = 0;
  for (int v = 0; v < 256; ++v) sum += histogram[v] * (v - mean) * (v - mean);
  return std::sqrt(sum / n);
}

// The result points into `list` and is valid only as long as that list is. The loop must bind by
// reference: with a copy the pointer would dangle.
const double* find(const EffectValueList& list, EffectType type) {
  for (const auto& [t, v] : list) {
    if (t == type) return &v;
  }
  return nullptr;
}

}  // namespace

AutoEnhanceService::AutoEnhanceService(std::chrono::milliseconds limit)
    : pool_(std::make_unique<FileWorkPool>(FileWorkLane::Enhancement, limit)) {}

AutoEnhanceService::~AutoEnhanceService() = default;

QCoro::Task<AutoEnhanceAnswer> AutoEnhanceService::analyze(QString path, double strength) {
  // The photo may be on a share that stopped answering: asked within the limit.
  QFuture<std::optional<std::optional<ImageStats>>> analysing =
      pool_->run(path, [path] { return AutoEnhanceService::analyzeFile(path); });
  const std::optional<std::optional<ImageStats>> stats = co_await analysing;
  // The outer optional is empty when no answer came in time, the inner one when the file could not
  // be analysed. Only the first is reported as unanswered.
  if (!stats) co_return AutoEnhanceAnswer{std::nullopt, false};
  if (!*stats) co_return AutoEnhanceAnswer{};
  // The description is translated here, on the UI thread that owns the language.
  AutoEnhanceResult result;
  result.adjustments = blend(computeAdjustments(**stats), strength);
  result.description = buildDescription(result.adjustments);
  co_return AutoEnhanceAnswer{std::move(result), true};
}

QCoro::Task<std::optional<AutoEnhanceResult>> AutoEnhanceService::analyzeAndEnhance(QString path, double strength) {
  auto analysing = analyze(std::move(path), strength);
  co_return (co_await analysing).result;
}

std::optional<ImageStats> AutoEnhanceService::analyzeFile(const QString& path) {
  try {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) return std::nullopt;
    // Scaled to exactly 100 × 100, whatever the picture's aspect.
    QImage sample = PictureDecoder::decode(path, {.scaledSize = QSize(kSampleSize, kSampleSize)});
    if (sample.isNull()) return std::nullopt;
    // This format fixes the byte order as red, green, blue, alpha on any machine, which is the
    // order computeStats reads.
    sample = sample.convertToFormat(QImage::Format_RGBA8888);
    if (sample.isNull()) return std::nullopt;
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(sample.width()) * sample.height() * 4);
    for (int y = 0; y < sample.height(); ++y) {
      // Copies exactly width × 4 bytes per row, so any padding in a scan line stays out: 100 × 100
      // pixels give 40,000 bytes.
      bytes.append(reinterpret_cast<const char*>(sample.constScanLine(y)), static_cast<qsizetype>(sample.width()) * 4);
    }
    if (bytes.isEmpty()) return std::nullopt;
    return computeStats(bytes);
  } catch (...) {
    return std::nullopt;
  }
}

ImageStats AutoEnhanceService::computeStats(QByteArrayView rgba) {
  std::array<int, 256> red{}, green{}, blue{}, luma{};
  double sumRed = 0, sumGreen = 0, sumBlue = 0, sumLuma = 0, sumSaturation = 0;
  int n = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(rgba.data());
  // An incomplete last pixel is ignored: 10 bytes count as 2 pixels.
  for (qsizetype i = 0; i + 3 < rgba.size(); i += 4) {
    const int r = p[i], g = p[i + 1], b = p[i + 2];
    // Rounded to a whole number because it serves as a histogram index: pure red gives 76.245, so
    // bin 76.
    const int l = std::clamp(static_cast<int>(std::lround(0.299 * r + 0.587 * g + 0.114 * b)), 0, 255);
    ++red[r];
    ++green[g];
    ++blue[b];
    ++luma[l];
    sumRed += r;
    sumGreen += g;
    sumBlue += b;
    sumLuma += l;
    const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
    const double mx = std::max({rf, gf, bf});
    const double mn = std::min({rf, gf, bf});
    // HSL saturation: (200, 100, 100) adds about 0.476. Greys add 0 and must be skipped, since
    // black and white would divide by zero.
    if (mx != mn) sumSaturation += (mx - mn) / (1 - std::fabs(mx + mn - 1));
    ++n;
  }
  if (n == 0) return ImageStats{};

  ImageStats s;
  s.lumaP5 = percentile(luma, n, 5);
  s.lumaP95 = percentile(luma, n, 95);
  s.medianLuma = percentile(luma, n, 50);
  s.meanRed = sumRed / n;
  s.meanGreen = sumGreen / n;
  s.meanBlue = sumBlue / n;
  s.meanLuma = sumLuma / n;
  s.lumaStdDev = stdDev(luma, s.meanLuma, n);
  s.redStdDev = stdDev(red, s.meanRed, n);
  s.greenStdDev = stdDev(green, s.meanGreen, n);
  s.blueStdDev = stdDev(blue, s.meanBlue, n);
  s.meanSaturation = sumSaturation / n;
  return s;
}

EffectValueList AutoEnhanceService::computeAdjustments(const ImageStats& stats) {
  EffectValueList out;

  // Exposure: lift a dark picture, cut a bright one, a small lift in between.
  // The rule is not continuous at 0.45: just below it the lift is under 1 and dropped.
  const double m = stats.medianLuma / 255;
  double e;
  if (m < 0.45) {
    // A median of 64 gives m ≈ 0.251 and a lift of about 19.9. The bright side is corrected half
    // as strongly: a median of 200 gives about -8.2.
    e = (0.45 - m) * 100;
  } else if (m > 0.62) {
    e = (0.62 - m) * 100 * 0.5;
  } else {
    const double t = std::clamp((m - 0.45) / (0.62 - 0.45), 0.0, 1.0);
    // Falls from 6 at 0.45 to 0 at 0.62: a median of 128 gives about 4.2. Above roughly 0.59 the
    // lift is under 1 and is dropped below.
    e = (1 - t) * 6;
  }
  e = std::clamp(e, -100.0, 100.0);
  if (std::fabs(e) > 1) out.emplace_back(EffectType::exposure, e);

  const double range = (stats.lumaP95 - stats.lumaP5) / 255;
  double c = 0;
  if (range < 0.45) {
    // Percentiles 60 and 140 give a range of about 0.314 and a contrast of about 0.08. A range
    // above roughly 0.383 yields too little to pass the 0.04 cut-off.
    c = (0.45 - range) * 0.6;
  } else if (range > 0.92) {
    c = -((range - 0.92) * 0.5);
  }
  c = std::clamp(c, -1.0, 1.0);
  if (std::fabs(c) > 0.04) out.emplace_back(EffectType::contrast, c);

  const double spread = std::clamp(stats.lumaStdDev / 60, 0.0, 1.0);
  // Flatter pictures get more: 0.25 at deviation 0, 0.2 at 30, and 0.15 from 60 upwards.
  const double sharpness = std::clamp(0.25 - 0.1 * spread, 0.0, 0.5);
  if (sharpness > 0.05) out.emplace_back(EffectType::sharpness, sharpness);

  const double d = (stats.meanRed - stats.meanBlue) / 255;
  double w = 0;
  if (d > 0.1) {
    // A red surplus gives a negative value, a blue surplus a positive one. Means of 160 red and
    // 109 blue give d = 0.2 and w = -0.08.
    w = -((d - 0.1) * 0.8);
  } else if (d < -0.1) {
    w = (-d - 0.1) * 0.8;
  }
  w = std::clamp(w, -0.5, 0.5);
  if (std::fabs(w) > 0.03) out.emplace_back(EffectType::temperature, w);

  // Grows as the dark end nears black: a 5th percentile of 4 gives 0.18, and 0 gives the largest
  // value, 0.3.
  if (stats.lumaP5 < 10) out.emplace_back(EffectType::shadow, std::clamp((10 - stats.lumaP5) / 10 * 0.3, 0.0, 0.5));

  if (stats.lumaP95 > 245) {
    // The sign follows the bright end: a 95th percentile of 250 gives -0.175, while 120 gives
    // +0.24 in the branch below.
    out.emplace_back(EffectType::highlight, -std::clamp((stats.lumaP95 - 245) / 10 * 0.35, 0.0, 0.4));
  } else if (stats.lumaP95 < 180) {
    out.emplace_back(EffectType::highlight, std::clamp((180 - stats.lumaP95) / 75 * 0.3, 0.0, 0.35));
  }

  if (stats.meanSaturation < 0.6) {
    // Counted from 0.5: a mean saturation of 0.35 gives 0.555. From about 0.555 upwards the
    // difference is too small and no entry is made.
    const double v = std::clamp(0.5 + (0.6 - stats.meanSaturation) * 0.22, 0.0, 1.0);
    if (std::fabs(v - 0.5) > 0.01) out.emplace_back(EffectType::saturation, v);
  }
  return out;
}

EffectValueList AutoEnhanceService::blend(const EffectValueList& raw, double strength) {
  // NaN is tested first because std::clamp would pass it through into every value.
  const double k = std::isnan(strength) ? 0 : std::clamp(strength, 0.0, 1.0);
  EffectValueList out;
  out.reserve(raw.size());
  for (const auto& [type, v] : raw) {
    const double d = EffectTypeExtension::defaultValue(type);
    // Scales the distance from the default, not the value: with a default of 0.5, 0.6 at strength
    // 0.5 becomes 0.55. At strength 0 the entries stay in the list, holding their defaults.
    out.emplace_back(type, (v - d) * k + d);
  }
  return out;
}

int AutoEnhanceService::percentile(const std::array<int, 256>& histogram, int count, double percent) {
  // For 10,000 pixels and 5 percent the target is 500. A target that rounds to 0 is met by bin 0
  // at once, even when that bin is empty.
  const long long target = std::llround(count * percent / 100);
  long long running = 0;
  for (int v = 0; v < 256; ++v) {
    running += histogram[v];
    if (running >= target) return v;
  }
  return 255;
}

// The phrases follow the order of the tests here, not that of the list. Where an effect has two
// wordings, the sign of its value picks one.
QString AutoEnhanceService::buildDescription(const EffectValueList& adjustments) {
  QStringList phrases;
  if (const double* v = find(adjustments, EffectType::exposure))
    phrases << (*v > 0 ? loc::tr("הבהרת חשיפה") : loc::tr("הכהיית חשיפה"));
  if (const double* v = find(adjustments, EffectType::contrast))
    phrases << (*v > 0 ? loc::tr("הגברת ניגודיות") : loc::tr("הפחתת ניגודיות"));
  if (find(adjustments, EffectType::sharpness)) phrases << loc::tr("חידוד תמונה");
  if (const double* v = find(adjustments, EffectType::temperature))
    phrases << (*v >= 0 ? loc::tr("חימום גוון צבע") : loc::tr("קירור גוון צבע"));
  if (find(adjustments, EffectType::shadow)) phrases << loc::tr("שחרור צללים");
  if (const double* v = find(adjustments, EffectType::highlight))
    phrases << (*v >= 0 ? loc::tr("הגברת היילייטים") : loc::tr("שחזור היילייטים"));
  if (find(adjustments, EffectType::saturation)) phrases << loc::tr("חיזוק צבעים");
  if (phrases.isEmpty()) return loc::tr("התמונה נראית מעולה, לא נדרש תיקון");
  return phrases.join(QStringLiteral(" • "));
}
