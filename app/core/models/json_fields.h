// Strict readers of model JSON fields: a missing key or a value of the wrong
// kind throws ModelJsonError, which the models' fromJson pass on to callers.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

class ModelJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace modeljson {

template <class Json>
const Json& field(const Json& map, const char* key) {
  if (!map.is_object()) throw ModelJsonError("expected a map");
  auto it = map.find(key);
  if (it == map.end()) throw ModelJsonError(std::string("missing \"") + key + "\"");
  return *it;
}

// The value of `key`, or nullptr when the key is missing or null.
template <class Json>
const Json* optionalField(const Json& map, const char* key) {
  if (!map.is_object()) throw ModelJsonError("expected a map");
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return nullptr;
  return &*it;
}

template <class Json>
QString text(const Json& value, const char* key) {
  if (!value.is_string()) throw ModelJsonError(std::string("\"") + key + "\" is not a text");
  return QString::fromStdString(value.template get<std::string>());
}

// An integer or a real, read as a real.
template <class Json>
double number(const Json& value, const char* key) {
  if (!value.is_number()) throw ModelJsonError(std::string("\"") + key + "\" is not a number");
  return value.template get<double>();
}

// A whole number stored as an integer (2.0 is refused) that fits an int.
template <class Json>
int integer(const Json& value, const char* key) {
  if (!value.is_number_integer()) throw ModelJsonError(std::string("\"") + key + "\" is not an integer");
  if (value.is_number_unsigned()) {
    const auto u = value.template get<uint64_t>();
    if (u > uint64_t(std::numeric_limits<int>::max())) throw ModelJsonError(std::string("\"") + key + "\" is out of range");
    return int(u);
  }
  const auto i = value.template get<int64_t>();
  if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
    throw ModelJsonError(std::string("\"") + key + "\" is out of range");
  return int(i);
}

}  // namespace modeljson
