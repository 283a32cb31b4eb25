#include "engine/channel_value.h"

namespace engine {

const Value* Value::find(const std::string& key) const {
  const auto* map = getIf<ValueMap>();
  if (!map) return nullptr;
  auto it = map->find(key);
  return it == map->end() ? nullptr : &it->second;
}

std::optional<std::string> Value::asString() const {
  if (const auto* s = getIf<std::string>()) return *s;
  return std::nullopt;
}

std::optional<int32_t> Value::asInt32() const {
  if (const auto* i = getIf<int32_t>()) return *i;
  return std::nullopt;
}

std::optional<int64_t> Value::asInteger() const {
  if (const auto* i = getIf<int32_t>()) return *i;
  if (const auto* l = getIf<int64_t>()) return *l;
  return std::nullopt;
}

std::optional<double> Value::asNumber() const {
  if (const auto* d = getIf<double>()) return *d;
  if (auto i = asInteger()) return static_cast<double>(*i);
  return std::nullopt;
}

std::optional<bool> Value::asBool() const {
  if (const auto* b = getIf<bool>()) return *b;
  return std::nullopt;
}

}  // namespace engine
