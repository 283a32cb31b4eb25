/*
 * Makes the pictures the face tests run on and compares what was found with what was put in. A
 * composed picture is a smooth background with scaled copies of one photographed head; each paste
 * also records where its face landed, so the expected boxes come from arithmetic and not from a
 * detector. From there a picture can be encoded, given an orientation tag and written to disk.
 * Helpers that cannot read, encode or write throw, so a broken fixture is not mistaken for a
 * detection result.
 */
#include "tests/face_detector/face_test_pictures.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "base/face/blazeface_detector.h"
#include "base/face/upright_picture.h"
#include "tests/support/test_util.h"

namespace facetest {

// The test data lies beside the directory of the binaries, while the model lies below it.
std::filesystem::path testDataDir() { return testutil::binDir().parent_path() / "test-data"; }
std::filesystem::path modelPath() { return testutil::binDir() / face::kModelRelativePath; }
std::filesystem::path astronautPath() { return testDataDir() / "astronaut.png"; }
std::filesystem::path coffeePath() { return testDataDir() / "coffee.png"; }

namespace {

// The astronaut's head with some hair and neck around the face.
const cv::Rect kHead(140, 30, 170, 190);

cv::Mat gradientCanvas(int w, int h) {
  cv::Mat m(h, w, CV_8UC3);
  for (int y = 0; y < h; ++y) {
    const double t = double(y) / h;
    // Colours are in blue, green, red order. The top row is (90, 110, 130), and halfway down, at t
    // = 0.5, it is (125, 140, 155).
    m.row(y).setTo(cv::Scalar(90 + 70 * t, 110 + 60 * t, 130 + 50 * t));
  }
  return m;
}

// Pastes the head scaled by `s` with its top left at (x, y); notes where its face is.
void pasteHead(GroupPicture& g, const cv::Mat& astronaut, double s, int x, int y) {
  cv::Mat copy;
  cv::resize(astronaut(kHead), copy, cv::Size(), s, s, s < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  // Writes through a view into the canvas. The head must fit entirely, because OpenCV throws for a
  // rectangle that reaches outside.
  copy.copyTo(g.bgr(cv::Rect(x, y, copy.cols, copy.rows)));
  // The resized copy has whole pixels, so the real factors differ slightly from `s`: at 0.75 the
  // width 127.5 becomes 128, and `kx` is 128 / 170 = 0.753. The recorded face uses these factors
  // to stay on the pasted one.
  const double kx = double(copy.cols) / kHead.width, ky = double(copy.rows) / kHead.height;
  g.faces.emplace_back(x + (kAstronautFace[0] - kHead.x) * kx, y + (kAstronautFace[1] - kHead.y) * ky,
                       kAstronautFace[2] * kx, kAstronautFace[3] * ky);
}

cv::Mat readAstronaut() { return readPicture(astronautPath()); }

// The encoder may hand over its output in several pieces, so each is appended.
void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

}  // namespace

GroupPicture makeGroupPicture(double scale) {
  const cv::Mat astronaut = readAstronaut();
  GroupPicture g;
  // Canvas, head sizes and positions all grow by `scale`, which keeps the layout the same: 2.5
  // gives 6000 x 1750.
  g.bgr = gradientCanvas(int(std::lround(2400 * scale)), int(std::lround(700 * scale)));
  const double sizes[5] = {1.0, 0.75, 1.25, 0.6, 0.9};
  const int xs[5] = {150, 620, 1080, 1600, 2000};
  const int ys[5] = {120, 300, 80, 350, 200};
  for (int i = 0; i < 5; ++i)
    pasteHead(g, astronaut, sizes[i] * scale, int(std::lround(xs[i] * scale)), int(std::lround(ys[i] * scale)));
  return g;
}

GroupPicture makeCrowdPicture(int faceWidth) {
  const cv::Mat astronaut = readAstronaut();
  GroupPicture g;
  g.bgr = gradientCanvas(1280, 960);
  // Odd rows are shifted 60 to the right, so their last head starts at 40 + 5 * 205 + 60 = 1125
  // and may be at most 155 wide on the 1280 canvas.
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 6; ++col)
      pasteHead(g, astronaut, faceWidth / kAstronautFace[2], 40 + col * 205 + (row % 2) * 60, 40 + row * 225);
  }
  return g;
}

cv::Mat readPicture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  face::UprightPicture picture;
  if (face::decodeUpright(bytes, std::numeric_limits<int>::max(), picture) != face::DecodeStatus::kOk)
    throw std::runtime_error("cannot read " + path.string());
  return picture.bgr;
}

std::vector<uint8_t> encode(const cv::Mat& bgr, const std::string& ext) {
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  std::vector<uint8_t> out;
  // Stays 0 for an extension other than the two below, which then ends in the exception.
  int ok = 0;
  if (ext == ".png") ok = stbi_write_png_to_func(appendBytes, &out, rgb.cols, rgb.rows, 3, rgb.data, int(rgb.step));
  // Unlike the PNG writer, this one takes no line stride and expects packed rows, which the
  // freshly allocated `rgb` has.
  if (ext == ".jpg") ok = stbi_write_jpg_to_func(appendBytes, &out, rgb.cols, rgb.rows, 3, rgb.data, 92);
  if (!ok) throw std::runtime_error("cannot encode " + ext);
  return out;
}

std::vector<uint8_t> withExifOrientation(std::vector<uint8_t> jpeg, int o) {
  // `MM` means big-endian numbers, and offsets count from this first byte. A SHORT fills the first
  // two of the four value bytes, hence 0, o, 0, 0.
  const std::vector<uint8_t> tiff = {'M', 'M', 0, 42, 0, 0, 0, 8,           // header, first directory at 8
                                     0, 1,                                     // one entry
                                     0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, uint8_t(o), 0, 0,  // 274 SHORT 1 = o
                                     0, 0, 0, 0};                              // no next directory
  std::vector<uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  // The length counts its own two bytes but not the marker: 10 + 26 - 2 = 34, stored high byte
  // first.
  const size_t length = app1.size() - 2;
  app1[2] = uint8_t(length >> 8);
  app1[3] = uint8_t(length);
  jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());  // right after the start marker
  return jpeg;
}

void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A failed open leaves the stream in the failed state too, so this one check covers both.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

cv::Rect2d boxOf(const face::Face& f) { return {f.left, f.top, f.width, f.height}; }

double iou(const cv::Rect2d& a, const cv::Rect2d& b) {
  const double inter = (a & b).area();
  const double uni = a.area() + b.area() - inter;
  // Two empty boxes have no union; they count as not overlapping instead of dividing by zero.
  return uni > 0 ? inter / uni : 0;
}

// Each expected box claims the first unused found box that overlaps enough, not the best one,
// which suits faces lying apart. As the counts are equal and no box is used twice, success also
// means no face was found in excess.
bool matchesOneToOne(const std::vector<cv::Rect2d>& expected, const std::vector<face::Face>& found, double minIou) {
  if (expected.size() != found.size()) return false;
  std::vector<bool> used(found.size(), false);
  for (const cv::Rect2d& e : expected) {
    bool matched = false;
    for (size_t i = 0; i < found.size() && !matched; ++i) {
      if (!used[i] && iou(e, boxOf(found[i])) >= minIou) used[i] = matched = true;
    }
    if (!matched) return false;
  }
  return true;
}

}  // namespace facetest
