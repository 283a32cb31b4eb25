// One face found in a picture: its box, its six landmarks and its score.
#pragma once

#include <array>

namespace face {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

// The model's landmark order. Right and left are the person's own: on a face
// looking at the camera the right eye is the one on the picture's left.
enum Landmark { kRightEye = 0, kLeftEye, kNoseTip, kMouth, kRightEar, kLeftEar, kLandmarkCount };

struct Face {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  std::array<Point, kLandmarkCount> landmarks{};
  double score = 0;  // 0..1, after the sigmoid

  double right() const { return left + width; }
  double bottom() const { return top + height; }
  bool operator==(const Face&) const = default;
};

}  // namespace face
