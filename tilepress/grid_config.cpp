/*
 * Turns the text of a run's configuration into a GridConfig and back. Reading splits the text into
 * lines and hands each to the section opened last; effects wait in a map until the number of
 * images is known. Writing checks the values first, builds the whole text in memory and only then
 * opens the target file. The order of values in an effects line is fixed both in parseEffectsLine
 * and in formatGridConfig, so a change to one needs the same change in the other.
 */
#include "tilepress/grid_config.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>

namespace tilepress {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number readers follow the C conversions: leading blanks and a sign, then
// the longest run that forms a number; `pos` is left after it. They answer
// false when no number starts there.

// Decimal integer; `overflow` tells a value beyond the 64-bit range.
bool scanInteger(std::string_view s, size_t& pos, bool& negative, std::uint64_t& magnitude, bool& overflow) {
  // Scanning moves a copy, so pos stays where it was when no number is found.
  size_t i = pos;
  while (i < s.size() && isBlank(s[i])) ++i;
  negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size() || !isDigit(s[i])) return false;
  magnitude = 0;
  overflow = false;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    const unsigned digit = static_cast<unsigned>(s[i] - '0');
    // Tests before multiplying, since unsigned arithmetic would wrap silently. With
    // 1844674407370955161 read so far, a next digit of 5 still fits and a 6 does not. After an
    // overflow the remaining digits are still consumed, but magnitude no longer means anything.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      overflow = true;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  pos = i;
  return true;
}

// A signed integer that fits in 64 bits.
bool scanInt64(std::string_view s, size_t& pos, std::int64_t& out) {
  bool negative = false, overflow = false;
  std::uint64_t m = 0;
  size_t i = pos;
  if (!scanInteger(s, i, negative, m, overflow)) return false;
  // Both signs share one limit, so the negation below cannot overflow; the lowest value taken is
  // -9223372036854775807.
  if (overflow || m > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
  out = negative ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m);
  pos = i;
  return true;
}

// A real in C notation (no hexadecimal form). Values beyond the double range
// are not taken.
bool scanReal(std::string_view s, size_t& pos, double& out) {
  size_t i = pos;
  while (i < s.size() && isBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // The sign is already consumed, and from_chars would accept a minus of its own, so "--5" has to
  // be refused here.
  if (i >= s.size() || s[i] == '+' || s[i] == '-') return false;
  double v = 0;
  const char* begin = s.data() + i;
  // from_chars ignores the locale, so the decimal separator is always a point. It also accepts
  // "inf" and "nan", which is why readRealSetting tests for finite values afterwards.
  const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc()) return false;
  out = negative ? -v : v;
  pos = i + static_cast<size_t>(end - begin);
  return true;
}

float toFloat(double v) {
  // Beyond the float range the value becomes an infinity, as on assignment in C.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  // A NaN fails both comparisons above and arrives here, so it stays a NaN.
  return static_cast<float>(v);
}

void setError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Only the start of the value has to be a number: "12px" reads as 12 and "2.5" as 2. On failure
// out keeps its old value.
bool readIntSetting(std::string_view key, std::string_view value, int& out, std::string* error) {
  size_t pos = 0;
  std::int64_t v = 0;
  if (!scanInt64(value, pos, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
    setError(error, "Bad value for " + std::string(key) + ": '" + std::string(value) + "'");
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

bool readRealSetting(std::string_view key, std::string_view value, double& out, std::string* error) {
  size_t pos = 0;
  double v = 0;
  if (!scanReal(value, pos, v) || !std::isfinite(v)) {
    setError(error, "Bad value for " + std::string(key) + ": '" + std::string(value) + "'");
    return false;
  }
  out = v;
  return true;
}

bool handleSetting(std::string_view line, GridConfig& c, std::string* error) {
  const size_t eq = line.find('=');
  // Lines without '=' and unknown keys are skipped without an error. Keys must match exactly, so a
  // blank before the '=' makes a key unknown, while the value may itself contain further '='
  // signs.
  if (eq == std::string_view::npos) return true;
  const std::string_view key = line.substr(0, eq);
  const std::string_view value = line.substr(eq + 1);
  // Pairs a key with the GridConfig member it fills, so a new whole-number setting needs one row
  // here and one line in formatGridConfig.
  struct IntKey {
    std::string_view name;
    int GridConfig::*field;
  };
  static constexpr IntKey kIntKeys[] = {
      {"rows", &GridConfig::rows},           {"cols", &GridConfig::cols},
      {"pageWidth", &GridConfig::pageWidth}, {"pageHeight", &GridConfig::pageHeight},
      {"marginLeft", &GridConfig::marginLeft}, {"marginRight", &GridConfig::marginRight},
      {"marginTop", &GridConfig::marginTop}, {"marginBottom", &GridConfig::marginBottom},
      {"jpegQuality", &GridConfig::jpegQuality},
  };
  for (const auto& k : kIntKeys) {
    if (key == k.name) return readIntSetting(key, value, c.*(k.field), error);
  }
  if (key == "cutGridWidthMm") return readRealSetting(key, value, c.cutGridWidthMm, error);
  if (key == "dpi") return readRealSetting(key, value, c.dpi, error);
  if (key == "magnetAspectRatio") return readRealSetting(key, value, c.magnetAspectRatio, error);
  if (key == "showCutGrid") {
    // Any other text, "TRUE" included, switches the grid off instead of failing.
    c.showCutGrid = value == "1" || value == "true";
  } else if (key == "cutGridColor") {
    c.cutGridColor = std::string(value);
  }
  return true;
}

// One EffectsLine; answers the cell index, or -1 when the line is ignored.
// Fields are read from the left until one does not match; those not read keep
// their neutral values (so strokeExternal needs 19 fields and highlight 21).
std::int64_t parseEffectsLine(std::string_view line, EffectSettings& e) {
  size_t pos = 0;
  std::int64_t index = 0;
  if (!scanInt64(line, pos, index)) return -1;
  // Values collect in a local record, so the caller's record stays untouched when the line is
  // ignored.
  EffectSettings read;
  // Line positions 1..16 in file order; highlight travels last, after gamma.
  float* const reals[] = {&read.brightness, &read.contrast, &read.saturation, &read.exposure,
                          &read.grayscale,  &read.temperature, &read.sharpness, &read.wbTint,
                          &read.shadow,     &read.scale,    &read.offsetX,   &read.offsetY,
                          &read.viewportWidth, &read.viewportHeight, &read.stroke, &read.strokeScale};
  // Counts what has been read, the cell index being the first. All sixteen reals make 17, the
  // colour 18 and strokeExternal 19. The later steps test for these exact counts, so one
  // unreadable field also stops everything after it.
  int fields = 1;
  auto comma = [&]() {
    // No blank may come before a comma: a blank there ends the reading.
    if (pos < line.size() && line[pos] == ',') {
      ++pos;
      return true;
    }
    return false;
  };
  for (float* field : reals) {
    double v = 0;
    if (!comma() || !scanReal(line, pos, v)) break;
    *field = toFloat(v);
    ++fields;
  }
  if (fields == 17 && comma()) {
    bool negative = false, overflow = false;
    std::uint64_t m = 0;
    if (scanInteger(line, pos, negative, m, overflow)) {
      // An unsigned 32-bit value: a minus sign wraps around, out of range saturates.
      if (overflow || m > 0xFFFFFFFFull) {
        read.strokeColor = 0xFFFFFFFFu;
      } else {
        const auto u = static_cast<std::uint32_t>(m);
        // Unsigned subtraction gives the wrap: "-1" becomes 4294967295, the same as 0xFFFFFFFF.
        read.strokeColor = negative ? 0u - u : u;
      }
      ++fields;
    }
  }
  if (fields == 18 && comma()) {
    bool negative = false, overflow = false;
    std::uint64_t m = 0;
    if (scanInteger(line, pos, negative, m, overflow)) {
      // A number too large for 64 bits is certainly not zero, so it counts as true too.
      read.strokeExternal = overflow || m != 0;
      ++fields;
    }
  }
  for (float* field : {&read.gamma, &read.highlight}) {
    double v = 0;
    if (fields < 19 || !comma() || !scanReal(line, pos, v)) break;
    *field = toFloat(v);
    ++fields;
  }
  // Eight fields are the index and the reals up to sharpness; a shorter line is dropped as a
  // whole, even though some values were read.
  if (fields < 8 || index < 0) return -1;
  e = read;
  return index;
}

// Why a path cannot travel as one line of the file, or empty when it can.
std::string pathProblem(const std::string& path) {
  // Each refusal answers something parseGridConfig does to a line. It skips empty lines, which
  // would move the following paths up by one cell, strips leading blanks, drops '#' lines and
  // takes '[' as a section header. Trailing blanks survive reading, so they are allowed.
  if (path.empty()) return "it is empty";
  // The explicit length of 3 keeps the NUL in the set; without it the view would end before that
  // byte.
  if (path.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    return "it contains a line break or a NUL byte";
  }
  const char first = path.front();
  if (first == ' ' || first == '\t') return "it begins with a blank";
  if (first == '#' || first == '[') return "it begins with '#' or '['";
  return {};
}

void appendLine(std::string& out, std::string_view key, std::string_view value) {
  out.append(key);
  out += '=';
  out.append(value);
  out += '\n';
}

std::string formatDpi(double dpi) {
  // The host's resolution is a whole number; keep it whole in the file.
  if (std::isfinite(dpi) && dpi == std::trunc(dpi) && std::fabs(dpi) < 1e15) {
    // formatReal's six digits would turn 1234567 into 1.23457e+06. The 1e15 bound keeps the cast
    // well inside the range of long long.
    return std::to_string(static_cast<long long>(dpi));
  }
  return formatReal(dpi);
}

}  // namespace

bool isNeutralEntry(const EffectSettings& e) {
  const float counted[] = {e.brightness, e.contrast, e.saturation, e.exposure, e.grayscale, e.temperature,
                           e.sharpness,  e.wbTint,   e.shadow,     e.highlight, e.gamma,   e.scale,
                           e.offsetX,    e.offsetY,  e.stroke};
  // A NaN stroke is what needs this loop: !(stroke > 0) would hold for it, while the other tests
  // below already fail on a NaN.
  for (float v : counted) {
    if (std::isnan(v)) return false;
  }
  // Gamma has a tolerance, so an entry that differs only by a gamma of 1.0005 is left out and
  // reads back as 1. A negative stroke is neutral as well.
  return e.brightness == 0.5f && e.contrast == 0 && e.saturation == 0.5f && e.exposure == 0.5f &&
         e.grayscale == 0 && e.temperature == 0 && e.sharpness == 0 && e.wbTint == 0 && e.shadow == 0 &&
         e.highlight == 0 && std::fabs(e.gamma - 1.0f) <= 0.001f && e.scale == 1 && e.offsetX == 0 &&
         e.offsetY == 0 && !(e.stroke > 0);
}

std::string formatReal(double value) {
  char buf[64];
  // Unlike printf, to_chars ignores the locale, so the file never gets a decimal comma. Precision
  // 6 rounds: 0.12345678 is written as 0.123457.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

// Paths are appended to the lists already in config, and settings overwrite only the fields they
// name, so a reused config would mix two files.
bool parseGridConfig(std::string_view content, GridConfig& config, std::string* error) {
  if (content.substr(0, kBom.size()) == kBom) content.remove_prefix(kBom.size());
  // Effects lines may come in any order and name any index: keep them sparse
  // and keep only those of cells that exist once every line has been read.
  std::map<std::int64_t, EffectSettings> effects;
  // A view into content, empty until the first header; lines before that header match no section
  // and are ignored.
  std::string_view section;
  size_t start = 0;
  // The <= lets the text after the last line break pass through once more, even when it is empty.
  // Then start is one past the size and the loop ends.
  while (start <= content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
    std::string_view line = content.substr(start, end - start);
    start = end + 1;
    // Accepts CRLF files by removing one '\r'; otherwise it would become part of each path.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    if (line.front() == '#') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // For "[images]" close is 7, so six characters from position 1 give the name. A header
      // without ']' is skipped and the current section stays open.
      if (close != std::string_view::npos) section = line.substr(1, close - 1);
      continue;
    }
    if (section == "settings") {
      if (!handleSetting(line, config, error)) return false;
    } else if (section == "images") {
      config.images.emplace_back(line);
    } else if (section == "outputs") {
      config.outputs.emplace_back(line);
    } else if (section == "frames") {
      // A cell without a frame still adds an empty entry, because position in the list is what
      // ties a frame to its cell.
      config.frames.emplace_back(line == kNoFrameLine ? std::string_view() : line);
    } else if (section == "effects") {
      EffectSettings e;
      const std::int64_t index = parseEffectsLine(line, e);
      // When an index occurs twice, the later valid line wins.
      if (index >= 0) effects[index] = e;
    }
  }
  // Checked after the last line, since the sections may come in any order.
  if (config.images.empty() || config.outputs.empty()) {
    setError(error, config.images.empty() ? "No image paths in the configuration"
                                          : "No output paths in the configuration");
    return false;
  }
  const auto imageCount = static_cast<std::int64_t>(config.images.size());
  // The map runs in ascending order, so the first index past the images ends the copy. With three
  // images and lines for cells 1 and 7, effects gets two entries: a neutral one for cell 0 and the
  // one read for cell 1. A huge index therefore never causes a huge resize.
  for (const auto& [index, e] : effects) {
    if (index >= imageCount) break;
    if (static_cast<std::int64_t>(config.effects.size()) <= index) {
      config.effects.resize(static_cast<size_t>(index) + 1);
    }
    config.effects[static_cast<size_t>(index)] = e;
  }
  return true;
}

bool readGridConfig(const std::string& path, GridConfig& config, std::string* error) {
  // fopen would stop at the NUL and open a different, shorter path.
  if (path.find('\0') != std::string::npos) {
    setError(error, "Cannot open config file: " + path);
    return false;
  }
  // The pointer closes the file on every return below.
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    setError(error, "Cannot open config file: " + path);
    return false;
  }
  std::string content;
  char buf[65536];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) content.append(buf, n);
  // fread returns 0 both at the end and on an error; without this test a partly read file would be
  // parsed as if complete.
  if (std::ferror(f.get())) {
    setError(error, "Cannot read config file: " + path);
    return false;
  }
  return parseGridConfig(content, config, error);
}

// All checks come before the first byte of text, so a refused result has an empty text and ok
// still false.
GridConfigText formatGridConfig(const GridConfig& c) {
  GridConfigText result;
  auto refuse = [&](std::string_view what, size_t index, const std::string& problem) {
    result.error = std::string(what) + " " + std::to_string(index) +
                   " cannot be written to the configuration file: " + problem;
    return result;
  };
  for (size_t i = 0; i < c.images.size(); ++i) {
    if (auto p = pathProblem(c.images[i]); !p.empty()) return refuse("Image path", i, p);
  }
  for (size_t i = 0; i < c.outputs.size(); ++i) {
    if (auto p = pathProblem(c.outputs[i]); !p.empty()) return refuse("Output path", i, p);
  }
  for (size_t i = 0; i < c.frames.size(); ++i) {
    // Unlike photos and outputs, an empty frame path is valid and is written as the no-frame line.
    if (c.frames[i].empty()) continue;
    if (c.frames[i] == kNoFrameLine) return refuse("Frame path", i, "it reads as the no-frame line");
    if (auto p = pathProblem(c.frames[i]); !p.empty()) return refuse("Frame path", i, p);
  }
  if (c.cutGridColor.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    result.error = "The cut-line colour name contains a line break or a NUL byte";
    return result;
  }
  // The reader takes only finite reals for the settings.
  if (!std::isfinite(c.cutGridWidthMm) || !std::isfinite(c.dpi) ||
      (c.magnetAspectRatio > 0 && !std::isfinite(c.magnetAspectRatio))) {
    result.error = "cutGridWidthMm, dpi and magnetAspectRatio must be finite numbers";
    return result;
  }

  std::string& out = result.text;
  out.append(kBom);
  out += "[settings]\n";
  appendLine(out, "rows", std::to_string(c.rows));
  appendLine(out, "cols", std::to_string(c.cols));
  appendLine(out, "pageWidth", std::to_string(c.pageWidth));
  appendLine(out, "pageHeight", std::to_string(c.pageHeight));
  appendLine(out, "marginLeft", std::to_string(c.marginLeft));
  appendLine(out, "marginRight", std::to_string(c.marginRight));
  appendLine(out, "marginTop", std::to_string(c.marginTop));
  appendLine(out, "marginBottom", std::to_string(c.marginBottom));
  appendLine(out, "jpegQuality", std::to_string(c.jpegQuality));
  appendLine(out, "showCutGrid", c.showCutGrid ? "1" : "0");
  appendLine(out, "cutGridWidthMm", formatReal(c.cutGridWidthMm));
  appendLine(out, "cutGridColor", c.cutGridColor);
  appendLine(out, "dpi", formatDpi(c.dpi));
  // Zero, negative and NaN ratios leave the line out, and a config that starts from the defaults
  // then reads back as 0.
  if (c.magnetAspectRatio > 0) appendLine(out, "magnetAspectRatio", formatReal(c.magnetAspectRatio));
  out += "[images]\n";
  for (const auto& p : c.images) out += p + '\n';
  out += "[frames]\n";
  for (const auto& p : c.frames) out += (p.empty() ? std::string(kNoFrameLine) : p) + '\n';
  out += "[outputs]\n";
  for (const auto& p : c.outputs) out += p + '\n';
  if (!c.effects.empty()) {
    out += "[effects]\n";
    for (size_t n = 0; n < c.effects.size(); ++n) {
      const EffectSettings& e = c.effects[n];
      // Skipping is possible because each line carries its cell index, so the remaining lines need
      // no placeholders.
      if (isNeutralEntry(e)) continue;
      out += std::to_string(n);
      // Must match the reals table in parseEffectsLine position by position. Highlight is missing
      // here because it is written last, after gamma.
      for (float v : {e.brightness, e.contrast, e.saturation, e.exposure, e.grayscale, e.temperature, e.sharpness,
                      e.wbTint, e.shadow, e.scale, e.offsetX, e.offsetY, e.viewportWidth, e.viewportHeight,
                      e.stroke, e.strokeScale}) {
        out += ',' + formatReal(v);
      }
      out += ',' + std::to_string(e.strokeColor);
      out += e.strokeExternal ? ",1" : ",0";
      out += ',' + formatReal(e.gamma);
      out += ',' + formatReal(e.highlight);
      out += '\n';
      ++result.effectLines;
    }
  }
  result.ok = true;
  return result;
}

bool writeGridConfigFile(const std::string& path, const GridConfig& config, int* effectLines, std::string* error) {
  // Formatting comes before fopen, since "wb" empties an existing file; a configuration that is
  // refused leaves the old file as it was.
  const GridConfigText text = formatGridConfig(config);
  if (!text.ok) {
    setError(error, text.error);
    return false;
  }
  if (path.find('\0') != std::string::npos) {
    setError(error, "Cannot create config file: " + path);
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    setError(error, "Cannot create config file: " + path);
    return false;
  }
  const bool written = std::fwrite(text.text.data(), 1, text.text.size(), f) == text.text.size();
  // Buffered bytes may reach the disk only on closing, so a failed fclose counts as a failed
  // write. It runs even after a short write, so the handle is released either way.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    setError(error, "Cannot write config file: " + path);
    return false;
  }
  // Set only on success; after a failure the caller's count is unchanged.
  if (effectLines) *effectLines = text.effectLines;
  return true;
}

}  // namespace tilepress
