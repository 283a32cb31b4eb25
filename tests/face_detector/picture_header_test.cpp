/*
 * Checks the reading of format, size and EXIF orientation from a picture's first bytes, and the
 * decoding of whole pictures into upright pixels. Most inputs are built by hand: a small TIFF
 * directory with a chosen orientation is wrapped into JPEG, PNG or WebP bytes that hold no pixels,
 * so a case knows its answer exactly. Such byte strings are then cut and damaged to test the
 * reader's bounds. The decoding tests mostly use pictures from real encoders, since there the
 * pixels matter.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <opencv2/core.hpp>

#include "base/face/picture_header.h"
#include "base/face/upright_picture.h"
#include "tests/face_detector/face_test_pictures.h"
#include "tests/support/tagged_pictures.h"

using face::PictureFormat;
using face::readPictureHeader;

namespace {

std::vector<uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(uint8_t(v));
  return out;
}
void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) { to.insert(to.end(), more.begin(), more.end()); }
// The length is given by the caller because the texts hold zero bytes: measured as a C string,
// "Exif\0\0" would lose the last two of its 6 bytes.
void append(std::vector<uint8_t>& to, const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) to.push_back(uint8_t(text[i]));
}

// A TIFF directory with one SHORT entry, in either byte order.
std::vector<uint8_t> tiffWithOrientation(int o, bool little) {
  // Both forms are 26 bytes: the byte-order mark, 42, the directory's offset 8, one entry with tag
  // 0x0112, type 3 (SHORT) and count 1, then a zero offset for no further directory. A SHORT fills
  // only the first two of the four value bytes, so o comes first here and second in the big-endian
  // form.
  if (little) return bytes({'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, o, 0, 0, 0, 0, 0, 0, 0});
  return bytes({'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, o, 0, 0, 0, 0, 0, 0});
}

std::vector<uint8_t> jpegWith(const std::vector<uint8_t>& tiff, int width, int height) {
  std::vector<uint8_t> j = bytes({0xFF, 0xD8});
  // A JPEG segment's length counts its own 2 bytes and the 6 of the Exif marker, but not FF E1: a
  // 26-byte directory gives 34.
  const size_t len = 2 + 6 + tiff.size();
  append(j, bytes({0xFF, 0xE1, int(len >> 8), int(len & 0xFF)}));
  append(j, "Exif\0\0", 6);
  append(j, tiff);
  // A comment, then a baseline frame header: precision, height, width.
  append(j, bytes({0xFF, 0xFE, 0, 5, 'h', 'i', '!'}));
  // Height comes before width: 4000 x 3000 is stored as 0B B8, then 0F A0. The length 11 covers
  // itself (2), precision (1), both sizes (4), the component count (1) and one component (3).
  append(j, bytes({0xFF, 0xC0, 0, 11, 8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 1, 1, 0x11, 0}));
  append(j, bytes({0xFF, 0xDA, 0, 2, 0xFF, 0xD9}));
  return j;
}

// The big-endian length counts the data alone, without type and checksum, so a reader must step
// length + 12 bytes to reach the next chunk.
std::vector<uint8_t> pngChunk(const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> c = bytes({int(data.size() >> 24), int((data.size() >> 16) & 0xFF),
                                  int((data.size() >> 8) & 0xFF), int(data.size() & 0xFF)});
  append(c, type, 4);
  append(c, data);
  append(c, bytes({0, 0, 0, 0}));  // the checksum is not read
  return c;
}

std::vector<uint8_t> pngWith(const std::vector<uint8_t>& exif, int width, int height) {
  std::vector<uint8_t> p = bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  append(p, pngChunk("IHDR", bytes({width >> 24, (width >> 16) & 0xFF, (width >> 8) & 0xFF, width & 0xFF,
                                    height >> 24, (height >> 16) & 0xFF, (height >> 8) & 0xFF, height & 0xFF,
                                    8, 2, 0, 0, 0})));
  append(p, pngChunk("eXIf", exif));
  append(p, pngChunk("IEND", {}));
  return p;
}

std::vector<uint8_t> webpWith(const std::vector<uint8_t>& exif, int width, int height) {
  std::vector<uint8_t> w;
  append(w, "RIFF\0\0\0\0WEBP", 12);
  append(w, "VP8X", 4);
  // VP8X stores each side minus one in three little-endian bytes: 1920 becomes 1919, written 7F 07
  // 00. The third byte is fixed at 0, so sides up to 65536 fit. Flag 0x08 announces an EXIF chunk.
  append(w, bytes({10, 0, 0, 0, 0x08, 0, 0, 0, (width - 1) & 0xFF, (width - 1) >> 8, 0, (height - 1) & 0xFF,
                   (height - 1) >> 8, 0}));
  append(w, "EXIF", 4);
  append(w, bytes({int(exif.size()), 0, 0, 0}));
  append(w, exif);
  if (exif.size() % 2) w.push_back(0);
  return w;
}

}  // namespace

TEST(PictureHeader, ReadsSizeAndOrientationOfEachFormat) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    PictureFormat format;
    int width, height, orientation;
  };
  // Values outside 1 to 8 (here 9 and 0) must fall back to 1, as does data that is no picture. A
  // bare TIFF reports its orientation but 0 x 0 for its size.
  const std::vector<Case> cases = {
      {"jpeg big-endian", jpegWith(tiffWithOrientation(6, false), 4000, 3000), PictureFormat::Jpeg, 4000, 3000, 6},
      {"jpeg little-endian", jpegWith(tiffWithOrientation(8, true), 640, 480), PictureFormat::Jpeg, 640, 480, 8},
      {"jpeg orientation out of range", jpegWith(tiffWithOrientation(9, false), 10, 20), PictureFormat::Jpeg, 10, 20, 1},
      {"jpeg orientation 0", jpegWith(tiffWithOrientation(0, true), 10, 20), PictureFormat::Jpeg, 10, 20, 1},
      {"png eXIf", pngWith(tiffWithOrientation(3, false), 300, 200), PictureFormat::Png, 300, 200, 3},
      {"png eXIf behind the Exif marker", pngWith([] {
         std::vector<uint8_t> e;
         // With the marker in front, the directory's offset 8 counts from the TIFF start at byte
         // 6, not from the start of the chunk.
         append(e, "Exif\0\0", 6);
         append(e, tiffWithOrientation(5, true));
         return e;
       }(), 7, 9), PictureFormat::Png, 7, 9, 5},
      {"webp EXIF", webpWith(tiffWithOrientation(7, true), 1920, 1080), PictureFormat::WebP, 1920, 1080, 7},
      {"tiff", tiffWithOrientation(2, true), PictureFormat::Tiff, 0, 0, 2},
      {"not a picture", bytes({'h', 'e', 'l', 'l', 'o'}), PictureFormat::Unknown, 0, 0, 1},
      {"empty", {}, PictureFormat::Unknown, 0, 0, 1},
  };
  for (const Case& c : cases) {
    const auto h = readPictureHeader(c.data);
    EXPECT_EQ(h.format, c.format) << c.name;
    EXPECT_EQ(h.width, c.width) << c.name;
    EXPECT_EQ(h.height, c.height) << c.name;
    EXPECT_EQ(h.orientation, c.orientation) << c.name;
  }
}

TEST(PictureHeader, RealEncodersOutputIsRead) {
  const cv::Mat m(30, 50, CV_8UC3, cv::Scalar(10, 20, 30));
  const auto jpeg = facetest::withExifOrientation(facetest::encode(m, ".jpg"), 6);
  const auto h = readPictureHeader(jpeg);
  EXPECT_EQ(h.format, PictureFormat::Jpeg);
  EXPECT_EQ(h.width, 50);
  EXPECT_EQ(h.height, 30);
  EXPECT_EQ(h.orientation, 6);
  const auto png = readPictureHeader(facetest::encode(m, ".png"));
  EXPECT_EQ(png.width, 50);
  EXPECT_EQ(png.orientation, 1);
}

// Every cut of a header, and damaged lengths and offsets, give a valid answer
// without reading past the end (an address-sanitizer run shows the latter).
TEST(PictureHeader, TruncatedOrDamagedHeadersAreSafe) {
  const std::vector<std::vector<uint8_t>> whole = {
      jpegWith(tiffWithOrientation(6, false), 4000, 3000), pngWith(tiffWithOrientation(3, true), 30, 20),
      webpWith(tiffWithOrientation(7, true), 19, 10), tiffWithOrientation(2, false)};
  for (const auto& w : whole) {
    for (size_t n = 0; n < w.size(); ++n) {
      const std::vector<uint8_t> cut(w.begin(), w.begin() + n);
      const auto h = readPictureHeader(cut);
      // A cut may fall before or after the orientation bytes, so only the range is fixed, not the
      // value.
      EXPECT_GE(h.orientation, 1);
      EXPECT_LE(h.orientation, 8);
    }
    // Every byte set to 0xFF in turn: lengths and offsets become huge.
    for (size_t i = 0; i < w.size(); ++i) {
      auto damaged = w;
      damaged[i] = 0xFF;
      const auto h = readPictureHeader(damaged);
      EXPECT_GE(h.orientation, 1);
      EXPECT_LE(h.orientation, 8);
    }
  }
  // A directory offset pointing past the end.
  auto far = tiffWithOrientation(6, false);
  // Byte 4 is the top byte of the big-endian offset: 8 becomes 0x7F000008, far outside the 26
  // bytes, and the answer falls back to 1.
  far[4] = 0x7F;
  EXPECT_EQ(face::readTiffOrientation(far), 1);
}

TEST(UprightPicture, EachOrientationTurnsTheStoredPixelsUpright) {
  // Stored pixels 1..6 in two rows; where they must appear once upright.
  const cv::Mat stored = (cv::Mat_<uint8_t>(2, 3) << 1, 2, 3, 4, 5, 6);
  const std::vector<std::pair<int, cv::Mat>> cases = {
      {1, (cv::Mat_<uint8_t>(2, 3) << 1, 2, 3, 4, 5, 6)},
      {2, (cv::Mat_<uint8_t>(2, 3) << 3, 2, 1, 6, 5, 4)},
      {3, (cv::Mat_<uint8_t>(2, 3) << 6, 5, 4, 3, 2, 1)},
      {4, (cv::Mat_<uint8_t>(2, 3) << 4, 5, 6, 1, 2, 3)},
      {5, (cv::Mat_<uint8_t>(3, 2) << 1, 4, 2, 5, 3, 6)},
      {6, (cv::Mat_<uint8_t>(3, 2) << 4, 1, 5, 2, 6, 3)},
      {7, (cv::Mat_<uint8_t>(3, 2) << 6, 3, 5, 2, 4, 1)},
      {8, (cv::Mat_<uint8_t>(3, 2) << 3, 6, 2, 5, 1, 4)},
  };
  for (const auto& [orientation, upright] : cases) {
    // applyOrientation changes its argument, and copies of a cv::Mat share pixels; without clone()
    // one case could alter the stored pixels of the next.
    cv::Mat m = stored.clone();
    face::applyOrientation(m, orientation);
    // Orientations 5 to 8 swap the sides, 2 x 3 to 3 x 2. The size must be settled first, as
    // comparing matrices of different size throws.
    ASSERT_EQ(m.size(), upright.size()) << orientation;
    EXPECT_EQ(cv::countNonZero(m != upright), 0) << "orientation " << orientation;
  }
}

TEST(UprightPicture, DecodesReducedJpegButReportsTheFullUprightSize) {
  cv::Mat m(1800, 2600, CV_8UC3);
  cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(255));
  const auto jpeg = facetest::withExifOrientation(facetest::encode(m, ".jpg"), 6);
  face::UprightPicture p;
  // The stored picture is 2600 wide and 1800 high. A quarter keeps the shorter side at 450, still
  // at least 400, while an eighth would give 225. The reported width and height belong to the full
  // picture with its sides swapped by orientation 6.
  ASSERT_EQ(face::decodeUpright(jpeg, 400, p), face::DecodeStatus::kOk);
  EXPECT_EQ(p.width, 1800);
  EXPECT_EQ(p.height, 2600);
  EXPECT_EQ(p.orientation, 6);
  EXPECT_EQ(p.bgr.cols, 450);  // a quarter, turned
  EXPECT_EQ(p.bgr.rows, 650);
}

// The detector looks at a photo in the colours the rest of the program shows:
// those its colour profile gives, whole or reduced.
TEST(UprightPicture, PicturesTaggedWithAColourProfileComeOutInSrgb) {
  std::string made = (std::filesystem::temp_directory_path() / "face_tagged_XXXXXX").string();
  ASSERT_NE(mkdtemp(made.data()), nullptr);
  const std::filesystem::path folder = made;
  const std::vector<testutil::TaggedPicture> tagged = testutil::writeTaggedPictures(folder.string(), 160, 120);
  ASSERT_FALSE(tagged.empty());
  for (const testutil::TaggedPicture& picture : tagged) {
    if (picture.heif) continue;  // not a format the detector's decoder reads
    SCOPED_TRACE(picture.name);
    std::ifstream in(picture.file, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    // The pictures are 160 x 120: a shorter side of 120 needs every pixel, while 30 allows a
    // quarter of the size.
    for (const int minShorterSide : {120, 30}) {
      face::UprightPicture p;
      ASSERT_EQ(face::decodeUpright(file, minShorterSide, p), face::DecodeStatus::kOk);
      const cv::Vec3b bgr = p.bgr.at<cv::Vec3b>(p.bgr.rows / 2, p.bgr.cols / 2);
      EXPECT_NEAR(bgr[2], picture.expected[0], 4) << minShorterSide;
      EXPECT_NEAR(bgr[1], picture.expected[1], 4) << minShorterSide;
      EXPECT_NEAR(bgr[0], picture.expected[2], 4) << minShorterSide;
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(UprightPicture, RefusesWhatIsNoPictureOrTooLarge) {
  face::UprightPicture p;
  EXPECT_EQ(face::decodeUpright({}, 100, p), face::DecodeStatus::kUndecodable);
  const std::string text = "this is a text file, not a photo";
  EXPECT_EQ(face::decodeUpright({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, 100, p),
            face::DecodeStatus::kUndecodable);
  // A header announcing 100000 x 100000 pixels is refused before decoding.
  EXPECT_EQ(face::decodeUpright(pngWith(tiffWithOrientation(1, true), 100000, 100000), 100, p),
            face::DecodeStatus::kTooLarge);
}
