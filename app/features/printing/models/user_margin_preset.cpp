/*
 * Reads and writes one margin preset as a flat JSON object, where a wrong type in a text field
 * throws but an unusable side becomes 0.0.
 */
#include "app/features/printing/models/user_margin_preset.h"

#include "app/features/printing/models/stored_json_fields.h"

using storedjson::realOf;
using storedjson::textOf;
using storedjson::value;

UserMarginPreset UserMarginPreset::fromJson(const nlohmann::json& map) {
  if (!map.is_object()) throw PrintPreferencesFormatError("a margin preset is not an object");
  UserMarginPreset p;
  p.id = textOf(map, "id").value_or(QString());
  p.name = textOf(map, "name").value_or(QString());
  // The text 2.5 with blanks around it reads as 2.5, while null, true or the text abc gives 0.0.
  p.top = realOf(value(map, "top")).value_or(0.0);
  p.right = realOf(value(map, "right")).value_or(0.0);
  p.bottom = realOf(value(map, "bottom")).value_or(0.0);
  p.left = realOf(value(map, "left")).value_or(0.0);
  return p;
}

nlohmann::ordered_json UserMarginPreset::toJson() const {
  nlohmann::ordered_json j;
  j["id"] = id.toStdString();
  j["name"] = name.toStdString();
  j["top"] = top;
  j["right"] = right;
  j["bottom"] = bottom;
  j["left"] = left;
  return j;
}
