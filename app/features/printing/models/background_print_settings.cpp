/*
 * Copies print settings with a new paper and hands out the margins as a keyed map.
 */
#include "app/features/printing/models/background_print_settings.h"

BackgroundPrintSettings BackgroundPrintSettings::copyWith(std::optional<PaperSizeModel> newPaper,
                                                          std::optional<double> newGammaCorrectionFactor) const {
  BackgroundPrintSettings s = *this;
  // Passing no value clears the paper; it does not keep the old one.
  s.paper = std::move(newPaper);
  if (newGammaCorrectionFactor) s.gammaCorrectionFactor = *newGammaCorrectionFactor;
  return s;
}

// PrintPageGeometry::compute() looks the margins up by these exact keys and takes a missing one as
// 0.
MarginsMm BackgroundPrintSettings::marginsMm() const {
  return {{QStringLiteral("top"), marginTopMm},
          {QStringLiteral("right"), marginRightMm},
          {QStringLiteral("bottom"), marginBottomMm},
          {QStringLiteral("left"), marginLeftMm}};
}
