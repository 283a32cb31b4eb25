// The value that crosses a channel: null, flag, 32/64-bit integer, real, UTF-8
// text, bytes, list, or map with text keys.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/engine_export.h"

namespace engine {

class Value;
using Bytes = std::vector<uint8_t>;
using ValueList = std::vector<Value>;
using ValueMap = std::map<std::string, Value>;

class ENGINE_EXPORT Value {
 public:
  using Variant = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, Bytes, ValueList, ValueMap>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int32_t i) : v_(i) {}
  Value(int64_t i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Bytes b) : v_(std::move(b)) {}
  Value(ValueList l) : v_(std::move(l)) {}
  Value(ValueMap m) : v_(std::move(m)) {}

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  template <typename T> bool is() const { return std::holds_alternative<T>(v_); }
  template <typename T> const T* getIf() const { return std::get_if<T>(&v_); }
  template <typename T> T* getIf() { return std::get_if<T>(&v_); }
  const Variant& variant() const { return v_; }

  // Map lookup: the entry for `key`, or nullptr when this is not a map or has no such key.
  const Value* find(const std::string& key) const;

  // Typed readers that treat a value of another kind as absent.
  std::optional<std::string> asString() const;
  std::optional<int32_t> asInt32() const;
  // Either integer kind.
  std::optional<int64_t> asInteger() const;
  // A real, or an integer widened to a real.
  std::optional<double> asNumber() const;
  std::optional<bool> asBool() const;

  bool operator==(const Value&) const = default;

 private:
  Variant v_;
};

}  // namespace engine
