// A magnet size in centimetres, and the table of the four built-in sizes.
#pragma once

#include <QList>
#include <QSizeF>
#include <QString>
#include <nlohmann/json.hpp>

struct MagnetSizeModel {
  QString id;    // "size_7_5x10", ... or "custom_..." for the operator's sizes
  QString name;  // shown to the operator
  double widthCm = 0;
  double heightCm = 0;
  bool isCustom = false;

  // All five fields; lookups by identity compare `id` alone.
  bool operator==(const MagnetSizeModel&) const = default;

  // {"id", "name", "widthCm", "heightCm", "isCustom"}; the sides always as reals.
  nlohmann::ordered_json toJson() const;
  // `id` and `name` texts, the sides numbers (an integer is taken as a real),
  // `isCustom` a flag, missing or null (false). Throws ModelJsonError otherwise.
  static MagnetSizeModel fromJson(const nlohmann::json& map);

  MagnetSizeModel copyWith(double newWidthCm, double newHeightCm) const;
  // At kPixelSizeDpi dots per inch, not rounded.
  QSizeF pixelSize() const;
  static constexpr int kPixelSizeDpi = 300;
  // The sides differ by less than 0.1 cm.
  bool isSquare() const;
  // Turned to follow a photo: wider than high for a landscape photo, higher
  // than wide for a portrait one; a square size never changes.
  MagnetSizeModel getForImageOrientation(bool isLandscape) const;
};

class PredefinedMagnetSizes {
 public:
  PredefinedMagnetSizes() = delete;
  // 7.5x10 (the default), 10x15, 20x15, 10x10, always in this order.
  static QList<MagnetSizeModel> all();
  static MagnetSizeModel defaultSize();
  static bool containsId(const QString& id);
};
