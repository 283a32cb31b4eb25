/*
 * Writes a user preset to JSON and reads it back, rejecting a damaged frame but tolerating single
 * bad values.
 */
#include "app/features/effects/models/user_preset.h"

nlohmann::ordered_json UserPreset::toJson() const {
  nlohmann::ordered_json valuesJson = nlohmann::ordered_json::object();
  // The map iterates by enum value, and ordered_json keeps insertion order, which together give
  // the effect order.
  for (const auto& [type, value] : values) valuesJson[EffectTypeExtension::name(type).toStdString()] = value;
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = id.toStdString();
  out["name"] = name.toStdString();
  out["values"] = std::move(valuesJson);
  return out;
}

std::optional<UserPreset> UserPreset::fromJson(const nlohmann::ordered_json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto id = json.find("id");
  const auto name = json.find("name");
  if (id == json.end() || !id->is_string() || name == json.end() || !name->is_string()) return std::nullopt;
  UserPreset preset;
  preset.id = QString::fromStdString(id->get<std::string>());
  preset.name = QString::fromStdString(name->get<std::string>());
  const auto values = json.find("values");
  // A preset without "values" is accepted and simply holds none.
  if (values == json.end()) return preset;
  if (!values->is_object()) return std::nullopt;
  for (const auto& [key, value] : values->items()) {
    const auto type = EffectTypeExtension::fromName(QString::fromStdString(key));
    // Skipping instead of failing keeps the preset's other values usable.
    if (!type || !value.is_number()) continue;
    preset.values[*type] = value.get<double>();
  }
  return preset;
}
