/*
 * Converts a magnet size to and from JSON, turns it to suit a photo and supplies the built-in
 * table. Sizes are plain values: copying or turning one returns a new size and leaves the original
 * alone. The two JSON methods share their field names, so these must change together.
 */
#include "app/features/magnet/magnet_size_model.h"

#include <cmath>

#include "app/core/models/json_fields.h"

namespace {

// 300 dots per inch divided by 2.54 cm per inch.
constexpr double kPixelsPerCmAt300Dpi = 118.11023622047244;

}  // namespace

nlohmann::ordered_json MagnetSizeModel::toJson() const {
  nlohmann::ordered_json j;
  j["id"] = id.toStdString();
  j["name"] = name.toStdString();
  j["widthCm"] = widthCm;
  j["heightCm"] = heightCm;
  j["isCustom"] = isCustom;
  return j;
}

MagnetSizeModel MagnetSizeModel::fromJson(const nlohmann::json& map) {
  MagnetSizeModel m;
  m.id = modeljson::text(modeljson::field(map, "id"), "id");
  m.name = modeljson::text(modeljson::field(map, "name"), "name");
  m.widthCm = modeljson::number(modeljson::field(map, "widthCm"), "widthCm");
  m.heightCm = modeljson::number(modeljson::field(map, "heightCm"), "heightCm");
  if (const auto* custom = modeljson::optionalField(map, "isCustom")) {
    if (!custom->is_boolean()) throw ModelJsonError("\"isCustom\" is not a flag");
    m.isCustom = custom->get<bool>();
  }
  return m;
}

// The id, name and custom flag carry over, so lookups by id treat the result as the same size.
MagnetSizeModel MagnetSizeModel::copyWith(double newWidthCm, double newHeightCm) const {
  MagnetSizeModel m = *this;
  m.widthCm = newWidthCm;
  m.heightCm = newHeightCm;
  return m;
}

QSizeF MagnetSizeModel::pixelSize() const {
  return {widthCm * kPixelsPerCmAt300Dpi, heightCm * kPixelsPerCmAt300Dpi};
}

bool MagnetSizeModel::isSquare() const { return std::abs(widthCm - heightCm) < 0.1; }

MagnetSizeModel MagnetSizeModel::getForImageOrientation(bool isLandscape) const {
  // For a portrait photo 20x15 becomes 15x20, while 10x15 stays. The strict comparisons leave
  // equal sides alone.
  if ((isLandscape && heightCm > widthCm) || (!isLandscape && widthCm > heightCm)) return copyWith(heightCm, widthCm);
  return *this;
}

// LayoutRules::compute() matches these ids as text and they are stored with the current size, so
// renaming one affects both. The first row is the default size.
QList<MagnetSizeModel> PredefinedMagnetSizes::all() {
  return {
      {QStringLiteral("size_7_5x10"), QStringLiteral("7.5x10"), 7.5, 10.0, false},
      {QStringLiteral("size_10x15"), QStringLiteral("10x15"), 10.0, 15.0, false},
      {QStringLiteral("size_20x15"), QStringLiteral("20x15"), 20.0, 15.0, false},
      {QStringLiteral("size_10x10"), QStringLiteral("10x10"), 10.0, 10.0, false},
  };
}

MagnetSizeModel PredefinedMagnetSizes::defaultSize() { return all().front(); }

bool PredefinedMagnetSizes::containsId(const QString& id) {
  for (const auto& size : all())
    if (size.id == id) return true;
  return false;
}
