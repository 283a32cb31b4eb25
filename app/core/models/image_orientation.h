// The orientation of a photo and of a frame picture, with the rule that gives it.
#pragma once

#include <QSizeF>
#include <optional>
#include <string_view>

enum class ImageOrientation { Landscape, Portrait };

// The orientation of a `Frame` picture.
enum class FrameOrientation { Landscape, Portrait };

// Landscape exactly when the picture is wider than high; a square is portrait.
constexpr ImageOrientation orientationForSize(double width, double height) {
  return width > height ? ImageOrientation::Landscape : ImageOrientation::Portrait;
}
inline ImageOrientation orientationForSize(const QSizeF& size) {
  return orientationForSize(size.width(), size.height());
}

// The names JSON stores: "landscape", "portrait".
constexpr std::string_view orientationName(ImageOrientation o) {
  return o == ImageOrientation::Landscape ? "landscape" : "portrait";
}
constexpr std::string_view orientationName(FrameOrientation o) {
  return o == FrameOrientation::Landscape ? "landscape" : "portrait";
}
// nullopt for a text that names neither orientation.
std::optional<ImageOrientation> imageOrientationFromName(std::string_view name);
std::optional<FrameOrientation> frameOrientationFromName(std::string_view name);
