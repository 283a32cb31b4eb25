// One named set of effect values that the operator saved (a user preset).
#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/features/effects/models/effect_type.h"

struct UserPreset {
  // The creation time in milliseconds since 1970 as decimal digits.
  QString id;
  QString name;
  EffectValueMap values;

  bool operator==(const UserPreset&) const = default;

  // {"id": ..., "name": ..., "values": {"exposure": 10.0, ...}}, values in effect order.
  nlohmann::ordered_json toJson() const;

  // None for a damaged entry: not an object, "id" or "name" missing or not a
  // text, "values" present but not an object. Inside "values" an entry whose
  // key names no effect or whose value is no number is skipped on its own;
  // integers become reals. Values are taken as stored (they are clamped when
  // they are set on a photo).
  static std::optional<UserPreset> fromJson(const nlohmann::ordered_json& json);
};
