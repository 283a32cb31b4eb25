// Pictures for the face detector's tests: the fetched photos, a group picture
// built from one real face, and JPEG bytes carrying an EXIF orientation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "base/face/face.h"

namespace facetest {

std::filesystem::path testDataDir();   // <build>/test-data
std::filesystem::path modelPath();     // the fetched model in the build tree
std::filesystem::path astronautPath(); // one face
std::filesystem::path coffeePath();    // no face

// Where the astronaut's face is, judged by eye: brows to chin, ear to ear.
inline constexpr double kAstronautFace[4] = {172, 72, 108, 108};  // left, top, width, height

struct GroupPicture {
  cv::Mat bgr;
  std::vector<cv::Rect2d> faces;  // where each pasted face is, left to right
};

// Five copies of the astronaut's head, scaled from 0.6 to 1.25, on a wide
// gradient canvas of 2400 x 700 pixels times `scale`.
GroupPicture makeGroupPicture(double scale = 1.0);

// Twenty-four heads in a grid on 1280 x 960 pixels, each face `faceWidth` wide.
GroupPicture makeCrowdPicture(int faceWidth);

// Decoded BGR pixels of a picture file, stored orientation applied.
cv::Mat readPicture(const std::filesystem::path& path);
// ".png" or ".jpg" bytes of BGR pixels.
std::vector<uint8_t> encode(const cv::Mat& bgr, const std::string& ext);
// JPEG bytes with an EXIF block (big-endian TIFF) holding orientation `o`.
std::vector<uint8_t> withExifOrientation(std::vector<uint8_t> jpeg, int o);
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

cv::Rect2d boxOf(const face::Face& f);
double iou(const cv::Rect2d& a, const cv::Rect2d& b);
// True when every expected box has its own found box overlapping it by `minIou`.
bool matchesOneToOne(const std::vector<cv::Rect2d>& expected, const std::vector<face::Face>& found, double minIou);

}  // namespace facetest
