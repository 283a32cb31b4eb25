/*
 * Copies, names and serializes photo items. Both fromJson overloads run the template
 * readImageItem, because ordered and plain JSON are distinct types. It reads the keys toJson
 * writes, so a key added to one side needs its counterpart on the other. Edits take another path:
 * copyWith duplicates the whole item, unstored fields included, and then overwrites what the
 * caller set.
 */
#include "app/core/models/image_item.h"

#include <nlohmann/json.hpp>

#include "app/core/models/json_fields.h"

namespace {

template <class Json>
ImageItem readImageItem(const Json& map) {
  using namespace modeljson;
  ImageItem item;
  item.id = text(field(map, "id"), "id");
  item.path = text(field(map, "path"), "path");
  if (const Json* name = optionalField(map, "name")) item.name = text(*name, "name");
  // The stored orientation is taken as it stands and is not derived again from the dimensions.
  const auto orientation = imageOrientationFromName(text(field(map, "orientation"), "orientation").toStdString());
  if (!orientation) throw ModelJsonError("\"orientation\" names no orientation");
  item.orientation = *orientation;
  const Json& dims = field(map, "dimensions");
  item.dimensions = QSizeF(number(field(dims, "width"), "width"), number(field(dims, "height"), "height"));
  if (const Json* frame = optionalField(map, "appliedFrame")) item.appliedFrame = Frame::fromJson(*frame);
  // A value of another kind, such as 3, is skipped and leaves None, where a wrongly typed "name"
  // would throw.
  if (const Json* type = optionalField(map, "frameType"); type && type->is_string())
    item.frameType = frameTypeFromName(type->template get<std::string>());
  const Json* copies = optionalField(map, "duplicateCount");
  // The fallback differs from the struct's own default of 0: a missing or null count means one
  // copy, while a stored 0 stays 0.
  item.duplicateCount = copies ? integer(*copies, "duplicateCount") : 1;
  return item;
}

}  // namespace

QString fileNameAfterLastSlash(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  // For "a/b.jpg" the slash is at 1 and mid(2) gives "b.jpg"; a path ending in "/" gives an empty
  // text.
  return slash < 0 ? path : path.mid(slash + 1);
}

ImageItem ImageItem::copyWith(const Changes& c) const {
  ImageItem next = *this;
  if (c.id) next.id = *c.id;
  // An unset appliedFrame already means "keep", so removing the frame needs its own flag.
  if (c.clearFrame) {
    next.appliedFrame.reset();
  } else if (c.appliedFrame) {
    next.appliedFrame = c.appliedFrame;
  }
  if (c.cropLocked) next.cropLocked = *c.cropLocked;
  if (c.detectedFacesCount) next.detectedFacesCount = c.detectedFacesCount;
  if (c.duplicateCount) next.duplicateCount = *c.duplicateCount;
  if (c.editorViewportSize) next.editorViewportSize = c.editorViewportSize;
  if (c.frameType) next.frameType = *c.frameType;
  if (c.imageOffset) next.imageOffset = *c.imageOffset;
  if (c.imageRotation) next.imageRotation = *c.imageRotation;
  if (c.imageScale) next.imageScale = *c.imageScale;
  if (c.isAutoDetected) next.isAutoDetected = *c.isAutoDetected;
  if (c.isEditMode) next.isEditMode = *c.isEditMode;
  if (c.isStarred) next.isStarred = *c.isStarred;
  return next;
}

// Only an absent name falls back to the path; a present but empty one is returned empty.
QString ImageItem::displayName() const { return name ? *name : fileNameAfterLastSlash(path); }

nlohmann::ordered_json ImageItem::toJson() const {
  // ordered_json keeps insertion order, so the order of these assignments is the key order of the
  // output.
  nlohmann::ordered_json j;
  j["id"] = id.toStdString();
  j["path"] = path.toStdString();
  // Both branches are wrapped in the JSON type because a conditional expression needs one common
  // type.
  j["name"] = name ? nlohmann::ordered_json(name->toStdString()) : nlohmann::ordered_json(nullptr);
  j["orientation"] = std::string(orientationName(orientation));
  j["dimensions"] = {{"width", dimensions.width()}, {"height", dimensions.height()}};
  j["appliedFrame"] = appliedFrame ? appliedFrame->toJson() : nlohmann::ordered_json(nullptr);
  j["frameType"] = std::string(frameTypeName(frameType));
  j["duplicateCount"] = duplicateCount;
  return j;
}

ImageItem ImageItem::fromJson(const nlohmann::ordered_json& map) { return readImageItem(map); }
ImageItem ImageItem::fromJson(const nlohmann::json& map) { return readImageItem(map); }
