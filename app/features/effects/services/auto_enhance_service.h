// Automatic enhancement: effect values suggested from simple statistics of a
// 100 × 100 sample of a photo, blended by the operator's strength.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/services/file_work_pool.h"
#include "app/features/effects/models/effect_type.h"

struct AutoEnhanceResult {
  // On the effects' own scales, after the strength blend, in the order suggested.
  EffectValueList adjustments;
  // Translated.
  QString description;
};

// Statistics of the sample, in 0..255 units except meanSaturation (0..1).
struct ImageStats {
  double meanLuma = 128;
  double medianLuma = 128;
  double lumaP5 = 10;
  double lumaP95 = 240;
  double lumaStdDev = 50;
  double meanRed = 128;
  double meanGreen = 128;
  double meanBlue = 128;
  double redStdDev = 50;
  double greenStdDev = 50;
  double blueStdDev = 50;
  double meanSaturation = 0.35;  // the defaults are the statistics of a picture without pixels

  bool operator==(const ImageStats&) const = default;
};

// What the analysis of one photo came to.
struct AutoEnhanceAnswer {
  // None when the file is missing, is no picture, cannot be analysed or gave
  // no answer.
  std::optional<AutoEnhanceResult> result;
  // False when the file gave no answer within the limit (a share that stopped answering).
  bool answered = true;
};

class AutoEnhanceService {
 public:
  static constexpr int kSampleSize = 100;

  explicit AutoEnhanceService(std::chrono::milliseconds limit = FileWorkPool::kDefaultLimit);
  ~AutoEnhanceService();
  AutoEnhanceService(const AutoEnhanceService&) = delete;
  AutoEnhanceService& operator=(const AutoEnhanceService&) = delete;

  // Suggested values for the photo at `path` with `strength` clamped to 0..1.
  // Reading, decoding and the statistics run on the service's own workers,
  // each within the limit; several analyses may be in flight at once.
  QCoro::Task<AutoEnhanceAnswer> analyze(QString path, double strength);
  // analyze's result alone.
  QCoro::Task<std::optional<AutoEnhanceResult>> analyzeAndEnhance(QString path, double strength);

  // The steps, public for tests.

  // The picture at `path` decoded to exactly 100 × 100 pixels (whatever its
  // aspect) and analysed; none when it cannot be read or decoded.
  static std::optional<ImageStats> analyzeFile(const QString& path);
  // From raw bytes, four per pixel (red, green, blue, alpha; alpha ignored).
  static ImageStats computeStats(QByteArrayView rgba);
  static EffectValueList computeAdjustments(const ImageStats& stats);
  // (v − default) × k + default for every entry, k = strength clamped to 0..1.
  static EffectValueList blend(const EffectValueList& raw, double strength);
  // The first bin at which the running count reaches round(count × percent / 100); 255 when none does.
  static int percentile(const std::array<int, 256>& histogram, int count, double percent);
  // The phrases of the suggested effects joined with " • ", or the no-correction text.
  static QString buildDescription(const EffectValueList& adjustments);

 private:
  // On the heap: a worker stuck on a file that never answers is left to the
  // process's end, not waited for.
  std::unique_ptr<FileWorkPool> pool_;
};
