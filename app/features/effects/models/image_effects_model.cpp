/*
 * Keeps effect values in a small vector that is searched linearly, and makes a changed copy
 * instead of editing a model. The constructor and setEffect both write through put(), so a type
 * has at most one entry. Equality and hashing depend on that uniqueness.
 */
#include "app/features/effects/models/image_effects_model.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// The value replaces an existing entry of the type in place, or is appended.
void put(ImageEffectsModel::Entries& entries, EffectType type, double value) {
  const auto it = std::find_if(entries.begin(), entries.end(), [type](const auto& e) { return e.first == type; });
  if (it == entries.end()) {
    entries.emplace_back(type, value);
  } else {
    it->second = value;
  }
}

}  // namespace

ImageEffectsModel::ImageEffectsModel(Entries entries) {
  entries_.reserve(entries.size());
  for (const auto& [type, value] : entries) put(entries_, type, value);
}

ImageEffectsModel ImageEffectsModel::setEffect(EffectType type, double value) const {
  ImageEffectsModel copy(*this);
  // Clamping happens here and not in the constructor, so a model built from entries can hold
  // values outside the range.
  put(copy.entries_, type, EffectTypeExtension::clampToRange(type, value));
  return copy;
}

double ImageEffectsModel::getEffect(EffectType type) const {
  // Borders are always drawn outside the photo, whatever was stored.
  if (type == EffectType::strokeExternal) return 1;
  for (const auto& [t, v] : entries_) {
    if (t == type) return v;
  }
  return EffectTypeExtension::defaultValue(type);
}

bool ImageEffectsModel::hasEffects() const {
  return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) {
    // Compares stored values directly, not through getEffect: strokeExternal stored as 0 counts as
    // an effect although getEffect reports 1.
    return !(e.second == EffectTypeExtension::defaultValue(e.first));
  });
}

nlohmann::ordered_json ImageEffectsModel::toJson() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [type, value] : entries_) out[EffectTypeExtension::name(type).toStdString()] = value;
  return out;
}

bool ImageEffectsModel::operator==(const ImageEffectsModel& other) const {
  // With equal sizes and unique types, searching in one direction is enough. A NaN equals nothing,
  // so a model holding one differs even from its own copy.
  if (entries_.size() != other.entries_.size()) return false;
  for (const auto& [type, value] : entries_) {
    const auto it = std::find_if(other.entries_.begin(), other.entries_.end(),
                                 [type](const auto& e) { return e.first == type; });
    if (it == other.entries_.end() || !(it->second == value)) return false;
  }
  return true;
}

std::size_t ImageEffectsModel::hash() const {
  std::size_t h = 0;
  for (const auto& [type, value] : entries_) {
    // XOR gives the same result in any order, and unique types keep two identical entries from
    // cancelling each other out.
    h ^= std::hash<int>()(static_cast<int>(type)) ^ std::hash<double>()(value);
  }
  return h;
}

QString ImageEffectsModel::toString() const {
  if (entries_.empty()) return QStringLiteral("ImageEffectsModel(no effects)");
  QStringList parts;
  for (const auto& [type, value] : entries_) {
    parts << EffectTypeExtension::displayName(type) + QStringLiteral(": ") +
                 EffectTypeExtension::getDisplayValue(type, value);
  }
  return QStringLiteral("ImageEffectsModel(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
}
