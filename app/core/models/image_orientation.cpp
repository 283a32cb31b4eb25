/*
 * Turns stored orientation names back into enum values. The match is exact, so "Portrait" with a
 * capital gives nullopt, and the caller decides whether that is an error.
 */
#include "app/core/models/image_orientation.h"

std::optional<ImageOrientation> imageOrientationFromName(std::string_view name) {
  if (name == "landscape") return ImageOrientation::Landscape;
  if (name == "portrait") return ImageOrientation::Portrait;
  return std::nullopt;
}

std::optional<FrameOrientation> frameOrientationFromName(std::string_view name) {
  if (name == "landscape") return FrameOrientation::Landscape;
  if (name == "portrait") return FrameOrientation::Portrait;
  return std::nullopt;
}
