// Readers for values kept in the preferences store as JSON text: lenient for
// numbers (a text that parses as one is taken), strict for shapes.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

// A stored record of the wrong shape: a section that is not an object, or a
// text field holding another type.
class PrintPreferencesFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace storedjson {

// The entry of `key`, or nullptr when the key is missing.
const nlohmann::json* value(const nlohmann::json& map, const char* key);
// The object under `key`; an empty object when missing or null. Throws when
// the entry is something else.
const nlohmann::json& section(const nlohmann::json& map, const char* key);
// A finite number, or a text that parses as one; nullopt for anything else.
std::optional<double> realOf(const nlohmann::json* v);
// A whole number (a real is truncated toward zero), or a text that parses as
// one, within the range of int; nullopt for anything else.
std::optional<int> wholeOf(const nlohmann::json* v);
// A text, nullopt when missing or null; throws for another type.
std::optional<QString> textOf(const nlohmann::json& map, const char* key);
// Only a stored true (or false) counts; anything else gives `otherwise`.
bool flagOf(const nlohmann::json* v, bool otherwise);

}  // namespace storedjson
