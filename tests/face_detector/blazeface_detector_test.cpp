/*
 * Runs the face detector on photographs and on composed pictures whose face positions are known,
 * and compares boxes by overlap, since exact pixels depend on the model. The fixture's tests share
 * one initialized detector, so none of them may rely on its counters or change its state. The
 * `BlazeFaceDetectorInit` tests build their own, because they need one that has not loaded its
 * model yet. Throughout, a picture without faces is a success with an empty list, while a picture
 * that could not be examined carries an error and a message.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "base/face/blazeface_detector.h"
#include "tests/face_detector/face_test_pictures.h"

using face::BlazeFaceDetector;
using face::DetectError;
using face::Detection;

namespace {

// One detector for the suite: loading the model once, as the program does.
class BlazeFaceDetectorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    detector_ = new BlazeFaceDetector(facetest::modelPath());
    std::string why;
    // Has to come before any detection: `detectFile` on a detector that is not initialized returns
    // `kNotInitialized`.
    ASSERT_TRUE(detector_->initialize(&why)) << why;
  }
  static void TearDownTestSuite() {
    delete detector_;
    detector_ = nullptr;
  }
  static BlazeFaceDetector& detector() { return *detector_; }

  // GoogleTest builds a new fixture object for each test, so each gets an empty directory that is
  // removed along with it.
  QTemporaryDir dir_;

 private:
  static BlazeFaceDetector* detector_;
};
BlazeFaceDetector* BlazeFaceDetectorTest::detector_ = nullptr;

// The faces as they lie when the picture is viewed the right way up. The same boxes serve the
// sideways photo, because results are reported after turning.
std::vector<cv::Rect2d> upright(const facetest::GroupPicture& g) { return g.faces; }

}  // namespace

TEST_F(BlazeFaceDetectorTest, AstronautHasOneFrontalFaceCoveringHerFace) {
  const Detection d = detector().detectFile(facetest::astronautPath());
  ASSERT_TRUE(d.ok()) << d.message;
  EXPECT_EQ(d.width, 512);
  EXPECT_EQ(d.height, 512);
  ASSERT_EQ(d.faces.size(), 1u);
  const face::Face& f = d.faces[0];
  // The constant holds left, top, width and height, in the order `cv::Rect2d` takes them.
  const cv::Rect2d expected(facetest::kAstronautFace[0], facetest::kAstronautFace[1], facetest::kAstronautFace[2],
                            facetest::kAstronautFace[3]);
  EXPECT_GE(facetest::iou(facetest::boxOf(f), expected), 0.75);
  EXPECT_GE(f.score, BlazeFaceDetector::kMinScore);
  // Her right eye is on the picture's left; the nose lies between and below the eyes.
  const auto& right = f.landmarks[face::kRightEye];
  const auto& left = f.landmarks[face::kLeftEye];
  const auto& nose = f.landmarks[face::kNoseTip];
  // The margin of 20 pixels makes the test fail for swapped eyes and also for landmarks collapsed
  // into nearly one point.
  EXPECT_LT(right.x + 20, left.x);
  EXPECT_GT(nose.x, right.x);
  EXPECT_LT(nose.x, left.x);
  EXPECT_GT(nose.y, std::max(right.y, left.y));
  EXPECT_LT(nose.y, f.bottom());
  EXPECT_GT(f.landmarks[face::kMouth].y, nose.y);
}

TEST_F(BlazeFaceDetectorTest, PictureWithoutFacesHasNone) {
  const Detection d = detector().detectFile(facetest::coffeePath());
  ASSERT_TRUE(d.ok()) << d.message;
  EXPECT_EQ(d.width, 600);
  EXPECT_EQ(d.height, 400);
  EXPECT_TRUE(d.faces.empty());
}

TEST_F(BlazeFaceDetectorTest, FindsTheFiveFacesOfAWideGroupPicture) {
  const auto group = facetest::makeGroupPicture();
  const Detection d = detector().detect(facetest::encode(group.bgr, ".png"));
  ASSERT_TRUE(d.ok()) << d.message;
  // `matchesOneToOne` also rejects a wrong count, but returns just false; this line shows how many
  // faces were found.
  EXPECT_EQ(d.faces.size(), 5u);
  EXPECT_TRUE(facetest::matchesOneToOne(upright(group), d.faces, 0.6));
}

TEST_F(BlazeFaceDetectorTest, FindsSmallFacesOfACrowd) {
  // Faces of 60 pixels on 1280 x 960: each about 0.3 % of the picture.
  const auto crowd = facetest::makeCrowdPicture(60);
  const Detection d = detector().detect(facetest::encode(crowd.bgr, ".png"));
  ASSERT_TRUE(d.ok()) << d.message;
  // Four rows of six heads.
  EXPECT_EQ(d.faces.size(), 24u);
  // On small boxes a few pixels weigh more: a 60 pixel wide box moved 10 sideways overlaps by 50 /
  // 70 = 0.71, a 150 pixel wide one still by 140 / 160 = 0.88.
  EXPECT_TRUE(facetest::matchesOneToOne(crowd.faces, d.faces, 0.5));
}

TEST_F(BlazeFaceDetectorTest, SidewaysPhotoIsTurnedUprightFirst) {
  // Stored turned a quarter to the left, with orientation 6 saying "turn right to view".
  const auto group = facetest::makeGroupPicture();
  cv::Mat stored;
  cv::rotate(group.bgr, stored, cv::ROTATE_90_COUNTERCLOCKWISE);
  const auto path = std::filesystem::path(dir_.path().toStdString()) / "sideways.jpg";
  // The pixels go into the file turned, 700 wide and 2400 high; the tag alone tells a reader to
  // turn them back.
  facetest::writeFile(path, facetest::withExifOrientation(facetest::encode(stored, ".jpg"), 6));

  const Detection d = detector().detectFile(path);
  ASSERT_TRUE(d.ok()) << d.message;
  EXPECT_EQ(d.orientation, 6);
  // Width and height are those of the upright picture, so they are swapped against the stored
  // ones.
  EXPECT_EQ(d.width, 2400);
  EXPECT_EQ(d.height, 700);
  EXPECT_EQ(d.faces.size(), 5u);
  EXPECT_TRUE(facetest::matchesOneToOne(upright(group), d.faces, 0.6));
}

TEST_F(BlazeFaceDetectorTest, LargePhotoIsReportedInFullSizePixels) {
  // 6000 x 1750: decoded at half size, faces reported in the file's pixels.
  const auto group = facetest::makeGroupPicture(2.5);
  const Detection d = detector().detect(facetest::encode(group.bgr, ".jpg"));
  ASSERT_TRUE(d.ok()) << d.message;
  EXPECT_EQ(d.width, 6000);
  EXPECT_EQ(d.height, 1750);
  // The expected boxes are in full-size pixels. Faces left in half-size coordinates would miss
  // them: the head pasted at x = 375 would be reported near 187.
  EXPECT_TRUE(facetest::matchesOneToOne(upright(group), d.faces, 0.6)) << d.faces.size() << " faces";
}

TEST_F(BlazeFaceDetectorTest, DecodedPixelsGiveTheSameFacesAsTheFile) {
  const Detection fromFile = detector().detectFile(facetest::astronautPath());
  const cv::Mat bgr = facetest::readPicture(facetest::astronautPath());
  cv::Mat rgba;
  cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
  const Detection fromPixels = detector().detectPixels(
      {rgba.data, rgba.cols, rgba.rows, rgba.step, face::PixelFormat::kRgba8888});
  ASSERT_TRUE(fromPixels.ok()) << fromPixels.message;
  // Asserted, not just expected, because the lines below index the first face of both lists.
  ASSERT_EQ(fromPixels.faces.size(), fromFile.faces.size());
  EXPECT_NEAR(fromPixels.faces[0].left, fromFile.faces[0].left, 1.0);
  EXPECT_NEAR(fromPixels.faces[0].width, fromFile.faces[0].width, 1.0);

  // A view whose lines are shorter than its width is refused.
  const Detection bad = detector().detectPixels({rgba.data, rgba.cols, rgba.rows, 10, face::PixelFormat::kRgba8888});
  // A line of 512 RGBA pixels needs 2048 bytes and the view claims 10, so its lines would overlap.
  // The refusal must be an error, not a result without faces.
  EXPECT_EQ(bad.error, DetectError::kUndecodable);
}

TEST_F(BlazeFaceDetectorTest, FilesThatCannotBeReadOrDecodedAreErrorsNotEmptyResults) {
  const std::filesystem::path dir = dir_.path().toStdString();
  facetest::writeFile(dir / "notes.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'h', 'o', 't', 'o'});
  facetest::writeFile(dir / "empty.png", {});
  // On Linux, opening a directory for reading can succeed and only the read fails, so this case
  // must not pass for an unreadable picture.
  std::filesystem::create_directory(dir / "folder.jpg");
  const auto jpeg = facetest::encode(facetest::makeGroupPicture().bgr, ".jpg");
  facetest::writeFile(dir / "header-only.jpg", {jpeg.begin(), jpeg.begin() + 300});
  facetest::writeFile(dir / "half.jpg", {jpeg.begin(), jpeg.begin() + jpeg.size() / 2});
  // C file functions stop at the zero byte and would open `notes.jpg`, which exists. That would
  // end as `kUndecodable`; the expected `kFileOpenFailed` shows that the whole path counts.
  const std::string withNul = (dir / "notes.jpg").string() + std::string(1, '\0') + "x";
  struct Case {
    std::filesystem::path path;
    DetectError error;
  };
  for (const Case& c : {Case{dir / "missing.jpg", DetectError::kFileOpenFailed},
                        Case{dir / "folder.jpg", DetectError::kFileOpenFailed},
                        Case{withNul, DetectError::kFileOpenFailed},
                        Case{dir / "notes.jpg", DetectError::kUndecodable},
                        Case{dir / "empty.png", DetectError::kUndecodable},
                        Case{dir / "header-only.jpg", DetectError::kUndecodable}}) {
    const Detection d = detector().detectFile(c.path);
    EXPECT_EQ(d.error, c.error) << c.path;
    EXPECT_FALSE(d.message.empty());
    EXPECT_TRUE(d.faces.empty());
  }
  // Half a JPEG decodes as far as it goes, as picture viewers show it.
  const Detection half = detector().detectFile(dir / "half.jpg");
  EXPECT_TRUE(half.ok()) << half.message;
  // The header, at the front of the file, carries the size, so the full width is reported although
  // the later rows are lost.
  EXPECT_EQ(half.width, 2400);
}

TEST_F(BlazeFaceDetectorTest, ConcurrentCallersShareOneDetector) {
  const auto group = facetest::encode(facetest::makeGroupPicture().bgr, ".png");
  const Detection reference = detector().detect(group);
  std::vector<Detection> results(4);
  std::vector<std::thread> threads;
  // Each thread writes to its own element, so the vector needs no lock. It was sized beforehand,
  // as growing it would move the elements under the running threads.
  for (auto& r : results) threads.emplace_back([&] { r = detector().detect(group); });
  for (auto& t : threads) t.join();
  // Compared exactly, with no tolerance: sharing the detector must not alter a single number.
  for (const auto& r : results) EXPECT_EQ(r.faces, reference.faces);
}

TEST(BlazeFaceDetectorInit, MissingModelFailsCleanlyAndARetrySucceedsOnceItIsThere) {
  QTemporaryDir dir;
  const std::filesystem::path model = std::filesystem::path(dir.path().toStdString()) / "model.onnx";
  BlazeFaceDetector detector(model);
  // Constructing with a path that does not exist is allowed; the failure shows when the detector
  // is used.
  EXPECT_EQ(detector.detectFile(facetest::astronautPath()).error, DetectError::kNotInitialized);

  std::string why;
  EXPECT_FALSE(detector.initialize(&why));
  // The reason has to name the file, so that someone reading it knows what is missing.
  EXPECT_NE(why.find("model.onnx"), std::string::npos) << why;
  EXPECT_FALSE(detector.isInitialized());

  // A damaged model fails the same way.
  facetest::writeFile(model, std::vector<uint8_t>(2000, 0x5A));
  EXPECT_FALSE(detector.initialize(&why));

  // The damaged file still occupies the path, and without `overwrite_existing` the copy would
  // throw.
  std::filesystem::copy_file(facetest::modelPath(), model, std::filesystem::copy_options::overwrite_existing);
  EXPECT_TRUE(detector.initialize(&why)) << why;
  EXPECT_EQ(detector.detectFile(facetest::astronautPath()).faces.size(), 1u);

  const auto stats = detector.statistics();
  EXPECT_TRUE(stats.initialized);
  // Failed attempts count too: the missing file, the damaged file, then the real model. A failure
  // is not remembered as final, so each call tries again.
  EXPECT_EQ(stats.initAttempts, 3);
  // A successful load clears the reason left by the failed ones.
  EXPECT_TRUE(stats.lastInitError.empty());
  // Two detections were asked for; the refused one is counted under failures and not here.
  EXPECT_EQ(stats.pictures, 1u);
  EXPECT_EQ(stats.failures, 1u);  // the detection before initialisation
  EXPECT_GE(stats.modelRuns, 1u);
}

TEST(BlazeFaceDetectorInit, CallersArrivingTogetherLoadTheModelOnce) {
  BlazeFaceDetector detector(facetest::modelPath());
  std::vector<std::thread> threads;
  std::atomic<int> ready{0};
  // Callers that arrive during the load must wait for it and then return true, neither failing nor
  // loading again. The counter is atomic because all six threads may add to it at once.
  for (int i = 0; i < 6; ++i) threads.emplace_back([&] { ready += detector.initialize() ? 1 : 0; });
  for (auto& t : threads) t.join();
  EXPECT_EQ(ready, 6);
  EXPECT_EQ(detector.statistics().initAttempts, 1);
}
