/*
 * Converts a frame's description to JSON and back. Both fromJson overloads share one template, so
 * ordered and plain maps are read by the same rules, and the keys there must match those toJson
 * writes.
 */
#include "app/core/models/frame.h"

#include "app/core/models/json_fields.h"

namespace {

template <class Json>
Frame readFrame(const Json& map) {
  using namespace modeljson;
  Frame f;
  f.id = text(field(map, "id"), "id");
  f.name = text(field(map, "name"), "name");
  f.path = text(field(map, "path"), "path");
  const auto orientation = frameOrientationFromName(text(field(map, "orientation"), "orientation").toStdString());
  // An unknown name throws instead of falling back to a default, so no partly read frame is
  // returned.
  if (!orientation) throw ModelJsonError("\"orientation\" names no orientation");
  f.orientation = *orientation;
  const Json& size = field(map, "originalSize");
  f.originalSize = QSizeF(number(field(size, "width"), "width"), number(field(size, "height"), "height"));
  return f;
}

}  // namespace

nlohmann::ordered_json Frame::toJson() const {
  nlohmann::ordered_json j;
  j["id"] = id.toStdString();
  j["name"] = name.toStdString();
  j["path"] = path.toStdString();
  j["orientation"] = std::string(orientationName(orientation));
  // The list of key and value pairs becomes a nested object, which readFrame reads back as size.
  j["originalSize"] = {{"width", originalSize.width()}, {"height", originalSize.height()}};
  return j;
}

Frame Frame::fromJson(const nlohmann::ordered_json& map) { return readFrame(map); }
Frame Frame::fromJson(const nlohmann::json& map) { return readFrame(map); }
