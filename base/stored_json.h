// Reading and writing the JSON that the program keeps on disk (settings,
// preferences and the lists stored inside them) so that no stored file, however
// damaged or hostile, can freeze or crash the program or grow without bound.
//
//   auto json = base::storedjson::parse(text);      // discarded when refused
//   std::string out = base::storedjson::dumpLines(json);
//
// A text nested deeper than kMaxDepth is refused like one that does not parse:
// writing such a value back would need a stack and an indentation that grow
// with its depth.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace base::storedjson {

inline constexpr int kMaxDepth = 64;
// A stored file larger than this is treated as damaged (kept aside, not read).
inline constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(32) << 20;

// Whether the arrays and objects of `text` nest at most `maxDepth` deep.
// Strings are skipped; `text` need not be valid JSON.
bool nestsWithin(std::string_view text, int maxDepth = kMaxDepth);

// `text` parsed, or a discarded value (is_discarded()) when it does not parse
// or nests deeper than kMaxDepth. Never throws.
template <class Json = nlohmann::json>
Json parse(std::string_view text) {
  if (!nestsWithin(text)) return Json(Json::value_t::discarded);
  return Json::parse(text.begin(), text.end(), nullptr, false);
}

// `value` as text: an object with one member per line, every value written
// without line breaks, so the size never grows with the nesting. Texts that
// are not valid UTF-8 are written with replacement characters.
std::string dumpLines(const nlohmann::json& value);

// A name beside `file` for keeping a damaged copy that no file has yet:
// "<file>.damaged-<local yyyyMMdd-HHmmss>", then "…-2", "…-3" within the same second.
std::filesystem::path damagedCopyPath(const std::filesystem::path& file);

}  // namespace base::storedjson
