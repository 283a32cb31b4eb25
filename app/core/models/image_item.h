// One imported photo: its file, size, framing, frame and copies (an immutable value).
//
// A change is a new value made with copyWith and handed to ImageManager, which
// replaces the old one in its list:
//   manager.updateImage(item.copyWith({.duplicateCount = 3}));
#pragma once

#include <QDateTime>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "app/core/models/frame.h"
#include "app/core/models/frame_type.h"
#include "app/core/models/image_orientation.h"

struct ImageItem {
  QString id;                                 // random UUID v4 for imported photos
  QString path;                               // the photo file
  std::optional<QString> name;                // file name shown to the operator
  std::optional<QString> thumbnailPath;       // a cached thumbnail picture
  ImageOrientation orientation = ImageOrientation::Portrait;  // orientationForSize(dimensions)
  QSizeF dimensions;                          // pixel size of the upright photo
  std::optional<Frame> appliedFrame;          // frame picture laid over the photo
  FrameType frameType = FrameType::None;
  QPointF imageOffset;                        // pan, in pixels of the on-screen cell
  double imageScale = 1.0;                    // zoom over the cover fit
  double imageRotation = 0.0;                 // straighten angle, degrees, clockwise
  bool isEditMode = false;
  int duplicateCount = 0;                     // copies to print; 0 means not printed
  std::optional<int> detectedFacesCount;
  bool isAutoDetected = false;                // duplicateCount came from the face count
  std::optional<QSizeF> editorViewportSize;   // cell size at which imageOffset was set
  std::optional<QDateTime> capturedAt;        // local time
  bool isStarred = false;
  bool cropLocked = false;                    // no zoom below the cover fit

  // The fields copyWith may change; those left unset keep their value.
  // Optional fields cannot be made absent, except the frame through clearFrame.
  struct Changes {
    std::optional<QString> id = std::nullopt;
    std::optional<Frame> appliedFrame = std::nullopt;
    bool clearFrame = false;  // wins over appliedFrame
    std::optional<bool> cropLocked = std::nullopt;
    std::optional<int> detectedFacesCount = std::nullopt;
    std::optional<int> duplicateCount = std::nullopt;
    std::optional<QSizeF> editorViewportSize = std::nullopt;
    std::optional<FrameType> frameType = std::nullopt;
    std::optional<QPointF> imageOffset = std::nullopt;
    std::optional<double> imageRotation = std::nullopt;
    std::optional<double> imageScale = std::nullopt;
    std::optional<bool> isAutoDetected = std::nullopt;
    std::optional<bool> isEditMode = std::nullopt;
    std::optional<bool> isStarred = std::nullopt;
  };
  ImageItem copyWith(const Changes& changes) const;

  double aspectRatio() const { return dimensions.width() / dimensions.height(); }
  // `name`, else the part of `path` after its last "/" (all of it without one).
  QString displayName() const;

  // Exactly "id", "path", "name", "orientation", "dimensions", "appliedFrame",
  // "frameType", "duplicateCount", in this order; the other fields are not stored.
  nlohmann::ordered_json toJson() const;
  // Reads the keys toJson writes; the fields it does not store get their
  // defaults. Throws ModelJsonError (json_fields.h) for a missing or wrongly
  // typed required key, an orientation that names neither orientation or a
  // "duplicateCount" that is not an integer. An unknown "frameType" is None, a
  // missing "duplicateCount" is 1.
  static ImageItem fromJson(const nlohmann::ordered_json& map);
  static ImageItem fromJson(const nlohmann::json& map);

  bool operator==(const ImageItem&) const = default;
};

// The text after the last "/" of `path`, or all of it.
QString fileNameAfterLastSlash(const QString& path);
