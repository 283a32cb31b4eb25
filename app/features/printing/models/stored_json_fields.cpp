/*
 * Reads single fields out of stored JSON for the settings and preset readers. value() does the
 * lookup for section() and textOf(), which throw on a wrong shape, while the number and flag
 * readers take its pointer and answer a missing or unsuitable entry with nothing or the caller's
 * fallback.
 */
#include "app/features/printing/models/stored_json_fields.h"

#include <cmath>
#include <limits>

namespace storedjson {

using json = nlohmann::json;

const json* value(const json& map, const char* key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

const json& section(const json& map, const char* key) {
  // Static, because a reference to it is returned and must outlive the call.
  static const json kEmpty = json::object();
  const json* v = value(map, key);
  if (!v || v->is_null()) return kEmpty;
  if (!v->is_object()) throw PrintPreferencesFormatError(std::string("\"") + key + "\" is not an object");
  return *v;
}

std::optional<double> realOf(const json* v) {
  if (!v) return std::nullopt;
  double d;
  if (v->is_number()) {
    d = v->get<double>();
  } else if (v->is_string()) {
    bool ok = false;
    d = QString::fromStdString(v->get<std::string>()).trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<int> wholeOf(const json* v) {
  if (!v) return std::nullopt;
  // Unsigned first, as is_number_integer is true for it too: 18446744073709551615 read as int64_t
  // would turn into -1 and pass the range check.
  if (v->is_number_unsigned()) {
    const auto u = v->get<uint64_t>();
    if (u > uint64_t(std::numeric_limits<int>::max())) return std::nullopt;
    return int(u);
  }
  if (v->is_number_integer()) {
    const auto i = v->get<int64_t>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) return std::nullopt;
    return int(i);
  }
  if (v->is_number_float()) {
    // Truncated before the range check, so 2.9 gives 2 and -2.9 gives -2.
    const double t = std::trunc(v->get<double>());
    if (!std::isfinite(t) || t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max())
      return std::nullopt;
    return int(t);
  }
  if (v->is_string()) {
    bool ok = false;
    const int i = QString::fromStdString(v->get<std::string>()).trimmed().toInt(&ok);
    if (ok) return i;
  }
  return std::nullopt;
}

std::optional<QString> textOf(const json& map, const char* key) {
  const json* v = value(map, key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw PrintPreferencesFormatError(std::string("\"") + key + "\" is not a text");
  return QString::fromStdString(v->get<std::string>());
}

bool flagOf(const json* v, bool otherwise) {
  if (v && v->is_boolean()) return v->get<bool>();
  return otherwise;
}

}  // namespace storedjson
