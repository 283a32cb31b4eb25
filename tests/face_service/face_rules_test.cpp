// The face detection service's rules on their own: which faces look at the
// camera, and the size a picture is analysed at.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "app/features/face_detection/on_device_face_detection_service.h"

namespace {

using Service = OnDeviceFaceDetectionService;
using P = std::optional<face::Point>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FrontalCase {
  const char* what;
  P leftEye, rightEye, noseTip;
  bool frontal;
};

}  // namespace

// The nose's sideways offset from the eyes' middle is measured against the eyes' distance: with
// 100 between them, a nose at 190 is 40 off, 0.4 and still frontal, while 191 gives 0.41. Eyes
// closer than 1 pixel are refused, which also keeps a distance of 0 out of the division.
TEST(FaceRules, FrontalFace) {
  // Eyes 100 pixels apart with their middle at x = 150.
  const P left = face::Point{200, 100}, right = face::Point{100, 100};
  // The rows with NaN guard against a rule that only asks whether the offset is too large: such a
  // comparison with NaN is false, so the face would pass as frontal.
  const FrontalCase cases[] = {
      {"nose in the middle", left, right, face::Point{150, 140}, true},
      {"offset exactly 0.4 of the eye distance", left, right, face::Point{190, 140}, true},
      {"offset 0.4 to the other side", left, right, face::Point{110, 140}, true},
      {"offset 0.41: turned away", left, right, face::Point{191, 140}, false},
      {"profile: nose beyond an eye", left, right, face::Point{260, 140}, false},
      {"nose missing", left, right, std::nullopt, false},
      {"left eye missing", std::nullopt, right, face::Point{150, 140}, false},
      {"right eye missing", left, std::nullopt, face::Point{150, 140}, false},
      {"eyes 0.9 pixels apart", face::Point{100.9, 100}, face::Point{100, 100}, face::Point{100.45, 101}, false},
      {"eyes 1 pixel apart, nose between", face::Point{101, 100}, face::Point{100, 100}, face::Point{100.5, 101},
       true},
      {"eyes on top of each other", right, right, face::Point{100, 140}, false},
      {"tilted head: distance is along the slant", face::Point{160, 180}, face::Point{100, 100},
       face::Point{170, 150}, true},  // d = 100, middle x = 130, offset 40
      {"nose x not a number", left, right, face::Point{kNaN, 140}, false},
      {"eye x not a number", face::Point{kNaN, 100}, right, face::Point{150, 140}, false},
      {"infinite nose", left, right, face::Point{std::numeric_limits<double>::infinity(), 140}, false},
  };
  for (const FrontalCase& c : cases)
    EXPECT_EQ(Service::isFrontalFace(c.leftEye, c.rightEye, c.noseTip), c.frontal) << c.what;
}

// The scale is 1280 divided by the longer side: 4000 gives 0.32, and 3000 x 0.32 = 960. Smaller
// pictures keep scale 1, so nothing is enlarged, and the empty size must not lead to a division by
// 0.
TEST(FaceRules, PicturesLongerThan1280AreReducedToIt) {
  struct Case {
    QSize upright, prepared;
    double scale;
  };
  const Case cases[] = {
      {{4000, 3000}, {1280, 960}, 0.32},
      {{3000, 4000}, {960, 1280}, 0.32},
      {{1280, 720}, {1280, 720}, 1.0},
      {{1281, 1281}, {1280, 1280}, 1280.0 / 1281},
      {{512, 512}, {512, 512}, 1.0},
      {{2560, 3}, {1280, 2}, 0.5},       // 1.5 rounds away from zero
      {{100000, 1}, {1280, 1}, 0.0128},  // never 0 pixels high
      {{0, 0}, {0, 0}, 1.0},
  };
  for (const Case& c : cases) {
    const Service::Preparation p = Service::prepareForDetection(c.upright);
    EXPECT_EQ(p.size, c.prepared) << c.upright.width() << "x" << c.upright.height();
    // The scale is the unrounded ratio, not one taken from the rounded sides: for 2560 x 3 it is
    // 0.5, though the height goes from 3 to 2.
    EXPECT_DOUBLE_EQ(p.scale, c.scale) << c.upright.width() << "x" << c.upright.height();
  }
}
