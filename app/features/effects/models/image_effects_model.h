// One photo's effect values: an immutable map of the values that were set or
// seeded, in insertion order; an absent entry reads as the effect's default.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "app/features/effects/models/effect_type.h"

class ImageEffectsModel {
 public:
  using Entries = std::vector<std::pair<EffectType, double>>;

  ImageEffectsModel() = default;
  // A model over `entries`; a type that appears twice keeps its last value at
  // its first place. Values are taken as given.
  explicit ImageEffectsModel(Entries entries);

  // A new model with `value` clamped into the type's range stored under
  // `type`, also when it equals the default. The receiver is unchanged.
  ImageEffectsModel setEffect(EffectType type, double value) const;

  // The stored value or the default; always 1 for strokeExternal.
  double getEffect(EffectType type) const;

  // True when a stored value differs from its default (a NaN counts as different).
  bool hasEffects() const;

  const Entries& entries() const { return entries_; }

  // One entry per stored value, in insertion order, keyed by effect name.
  nlohmann::ordered_json toJson() const;

  // Equal when both hold the same types with equal values, whatever the order;
  // a stored default is not the same as an absent entry.
  bool operator==(const ImageEffectsModel& other) const;
  // Independent of the order of entries; equal models hash equally.
  std::size_t hash() const;

  // "ImageEffectsModel(no effects)" or "ImageEffectsModel(חשיפה: +5, ...)".
  QString toString() const;

 private:
  Entries entries_;
};

template <>
struct std::hash<ImageEffectsModel> {
  std::size_t operator()(const ImageEffectsModel& model) const noexcept { return model.hash(); }
};
