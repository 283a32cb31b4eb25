// The print panel's stored settings (`print_prefs_v2`), as one value.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/features/printing/models/stored_json_fields.h"

struct PrintPreferences {
  bool remember = true;
  std::optional<QString> lastPrinter;
  std::optional<QString> lastPaperSizeId;
  std::optional<QString> lastPaperName;
  std::optional<int> lastPaperWidthMm;
  std::optional<int> lastPaperHeightMm;
  double marginTopMm = 1.5;
  double marginRightMm = 1.5;
  double marginBottomMm = 1.5;
  double marginLeftMm = 1.5;
  int rows = 2;
  int columns = 2;
  bool showCutGrid = false;
  double cutGridWidthMm = 0.5;
  QString cutGridColor = QStringLiteral("darkGray");
  int printDpi = 600;
  int printJpegQuality = 95;  // 1..100
  int exportDpi = 600;
  int exportJpegQuality = 95;  // 1..100
  double gammaCorrectionFactor = 1.0;  // 0..2
  bool promptGammaBeforePrint = false;

  bool operator==(const PrintPreferences&) const = default;

  // What the panel starts with when nothing is stored: margins of 1.5 mm.
  static PrintPreferences defaultsForPlatform();

  // Lenient for numbers (a real is truncated for whole numbers; a text that
  // parses as a number is taken), strict for shapes: a section that is not an
  // object or a text field of another type throws PrintPreferencesFormatError.
  // A key that is missing takes its "key absent" value (margins then read 0).
  static PrintPreferences fromJson(const nlohmann::json& map);
  // Sections in the stored order; absent optional values as null.
  nlohmann::ordered_json toJson() const;
};
