// A frame picture record: a picture file laid over a photo of its orientation.
#pragma once

#include <QSizeF>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include "app/core/models/image_orientation.h"

struct Frame {
  QString id;
  QString name;
  QString path;
  FrameOrientation orientation = FrameOrientation::Portrait;
  QSizeF originalSize;  // pixels

  // {"id", "name", "path", "orientation", "originalSize": {"width", "height"}}.
  nlohmann::ordered_json toJson() const;
  // Throws ModelJsonError (json_fields.h) for a missing key, a value of the
  // wrong kind or an orientation that names neither orientation.
  static Frame fromJson(const nlohmann::ordered_json& map);
  static Frame fromJson(const nlohmann::json& map);

  bool operator==(const Frame&) const = default;
};
