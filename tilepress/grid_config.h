// The page compositor's configuration file: its records, reader and writer (shared by tilepress and the host).
//
// One text file carries a whole page-grid run from the host to tilepress:
//
//   [settings]   key=value lines (GridConfig's layout fields below)
//   [images]     one photo path per line, line n for cell n
//   [frames]     one frame path per line, "(none)" for a cell without frame
//   [outputs]    one page file per line, line p for page p
//   [effects]    EffectsLines: cell index and twenty values, comma separated
//
// UTF-8 with a byte-order mark, LF line ends. Paths are bytes and travel as
// written; the writer refuses any text the reader would not give back.
// Numbers are written and read independently of the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tilepress {

// The effect values of one cell. The host holds the same record in the same
// field order; the defaults are the neutral values that change nothing.
struct EffectSettings {
  float brightness = 0.5f;
  float contrast = 0.0f;
  float saturation = 0.5f;
  float exposure = 0.5f;
  float grayscale = 0.0f;
  float temperature = 0.0f;
  float sharpness = 0.0f;
  float wbTint = 0.0f;
  float shadow = 0.0f;
  float highlight = 0.0f;
  float scale = 1.0f;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  float viewportWidth = 0.0f;
  float viewportHeight = 0.0f;
  float stroke = 0.0f;
  float strokeScale = 1.0f;        // carried, not used by tilepress
  std::uint32_t strokeColor = 0xFFFFFFFFu;  // ARGB, alpha in the top byte
  bool strokeExternal = true;
  float gamma = 1.0f;

  bool operator==(const EffectSettings&) const = default;
};

// True when the writer leaves the entry out: tilepress renders a cell with such
// an entry exactly as one without. Viewport, strokeScale, strokeColor and
// strokeExternal do not count; a value that is not a number is never neutral.
bool isNeutralEntry(const EffectSettings& e);

// The parsed file. Paths are held as the bytes written in the file.
struct GridConfig {
  int rows = 2;
  int cols = 2;
  int pageWidth = 1854;
  int pageHeight = 2445;
  int marginLeft = 18;
  int marginRight = 18;
  int marginTop = 16;
  int marginBottom = 16;
  int jpegQuality = 95;
  bool showCutGrid = false;
  double cutGridWidthMm = 0.1;
  std::string cutGridColor = "darkGray";
  double dpi = 450;                 // 0 or less: follows from the page height
  double magnetAspectRatio = 0;     // 0 or less: the content area is the whole cell

  std::vector<std::string> images;  // photo of cell n
  std::vector<std::string> frames;  // frame of cell n; empty: no frame
  std::vector<std::string> outputs; // page file of page p
  // Entry n belongs to cell n; cells at or beyond its end have no entry.
  // After reading it never reaches past the last image.
  std::vector<EffectSettings> effects;
};

// The line that marks a cell without frame in [frames].
inline constexpr std::string_view kNoFrameLine = "(none)";

// Reals in the general notation with six significant digits ("0.15", "1e-07").
std::string formatReal(double value);

// Fills `config` (which holds the defaults) from the text of a file. Fails when
// there is no image or no output path, or a settings value cannot be read; then
// `config` is partly filled and `error` says why.
bool parseGridConfig(std::string_view content, GridConfig& config, std::string* error = nullptr);

// Reads the file at `path` (bytes, used as written) and parses it.
bool readGridConfig(const std::string& path, GridConfig& config, std::string* error = nullptr);

struct GridConfigText {
  bool ok = false;
  std::string text;      // the whole file, byte-order mark included
  int effectLines = 0;   // EffectsLines written (neutral entries are left out)
  std::string error;     // why the configuration cannot be written
};

// The file for `config`. Refuses what the reader would not give back: empty
// image or output paths, line breaks or NUL bytes, leading blanks, "#" or "[",
// a frame path spelled like the no-frame line, and settings reals that are not
// finite.
GridConfigText formatGridConfig(const GridConfig& config);

// Writes formatGridConfig's text to `path`, replacing the file.
bool writeGridConfigFile(const std::string& path, const GridConfig& config, int* effectLines = nullptr,
                         std::string* error = nullptr);

}  // namespace tilepress
