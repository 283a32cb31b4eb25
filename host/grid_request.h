// The records of one page-grid run: the decoded request, one picture's effect values and the outcome.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tilepress/grid_config.h"

namespace host {

// The same record tilepress reads from its configuration file: one definition.
using EffectSettings = tilepress::EffectSettings;

struct GridRequest {
  std::vector<std::string> imagePaths;   // UTF-8, one per cell in cell order
  std::vector<std::string> outputPaths;  // one page file per page
  std::vector<std::string> framePaths;   // frame of cell i; empty: no frame
  int rows = 0;
  int columns = 0;
  int pageWidth = 0;
  int pageHeight = 0;
  int marginLeft = 0;
  int marginRight = 0;
  int marginTop = 0;
  int marginBottom = 0;
  int jpegQuality = 95;
  bool showCutGrid = false;
  double cutGridWidthMm = 0.1;
  std::string cutGridColor = "darkGray";
  std::vector<EffectSettings> effects;  // entry i belongs to imagePaths[i]
  double magnetAspectRatio = 0;         // 0: none given
  int dpi = 450;
};

struct GridResult {
  bool success = false;
  std::string errorMessage;  // empty on success
  // "DISK_FULL" when a page could not be written for lack of room; else empty.
  std::string errorCode;
  std::int32_t loadTimeMs = 0;
  std::int32_t composeTimeMs = 0;
  std::int32_t totalTimeMs = 0;
};

}  // namespace host
