// One named set of four page margins the operator saved.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include "app/features/printing/models/stored_json_fields.h"

struct UserMarginPreset {
  QString id;
  QString name;
  double top = 0;
  double right = 0;
  double bottom = 0;
  double left = 0;

  bool operator==(const UserMarginPreset&) const = default;

  // `id`, `name`: texts or absent (""); another type throws
  // PrintPreferencesFormatError. Sides: a number, or a text that parses as
  // one; anything else 0.0.
  static UserMarginPreset fromJson(const nlohmann::json& map);
  // {"id", "name", "top", "right", "bottom", "left"}
  nlohmann::ordered_json toJson() const;
};
