// Everything besides the photos that decides a print job.
#pragma once

#include <QMap>
#include <QString>
#include <optional>

#include "app/features/printing/models/fit_mode.h"
#include "app/features/printing/models/paper_size_model.h"

// Page margins in millimetres under the keys "top", "right", "bottom" and
// "left"; a missing key counts as 0.
using MarginsMm = QMap<QString, double>;

struct BackgroundPrintSettings {
  int rows = 2;
  int cols = 2;
  double marginTopMm = 1.5;
  double marginRightMm = 1.5;
  double marginBottomMm = 1.5;
  double marginLeftMm = 1.5;
  bool showCutGrid = false;
  QString gridColor = QStringLiteral("darkGray");
  double cutGridWidthMm = 0.5;
  FitMode fitMode = FitMode::Contain;
  int dpi = 600;
  int jpegQuality = 95;
  double gammaCorrectionFactor = 1.0;  // applied only when printing
  std::optional<PaperSizeModel> paper;

  // The paper replaces the old one; the factor only when given.
  BackgroundPrintSettings copyWith(std::optional<PaperSizeModel> newPaper,
                                   std::optional<double> newGammaCorrectionFactor = std::nullopt) const;
  MarginsMm marginsMm() const;
};
