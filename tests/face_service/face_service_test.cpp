// The face detection service around a scripted detector: preparation of the
// picture, the counting rules, failures and the shared, retried start.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <atomic>
#include <mutex>
#include <thread>

#include "app/startup/service_registration.h"
#include "app/features/face_detection/on_device_face_detection_service.h"
#include "tests/core/core_test_util.h"
#include "app/shared/page_file_work.h"
#include "tests/face_detector/face_test_pictures.h"
#include "tests/support/timed_file_hold.h"

namespace {

using namespace std::chrono_literals;

// What the scripted detector does, shared with the test across threads.
struct Script {
  // detect() holds this while it uses faces, error, throwInDetect and seen. The tests use those
  // fields without it, and so must do it before a call or after awaiting it.
  std::mutex mutex;
  std::vector<face::Face> faces;  // in the pixels of the picture it is given
  face::DetectError error = face::DetectError::kNone;
  bool throwInDetect = false;
  QList<QSize> seen;  // sizes of the pictures it was given

  // Atomic because the start may count on another thread while a test reads them.
  std::atomic<int> created{0};
  std::atomic<int> initCalls{0};
  std::atomic<int> initFailuresLeft{0};
  std::chrono::milliseconds initTime{0};
  bool throwInFactory = false;
};

// Acts out a Script instead of running a model. It shares the Script with the test, which can thus
// change its behaviour between calls and read what reached it.
class ScriptedDetector : public FaceDetectorBackend {
 public:
  explicit ScriptedDetector(std::shared_ptr<Script> s) : s_(std::move(s)) {}
  std::string name() const override { return "scripted detector"; }
  bool initialize(std::string* error) override {
    ++s_->initCalls;
    std::this_thread::sleep_for(s_->initTime);
    // fetch_sub returns the old value: with 1 left, this call sees 1 and fails, the next sees 0
    // and succeeds.
    if (s_->initFailuresLeft.fetch_sub(1) > 0) {
      *error = "model file not found: /nowhere.onnx";
      return false;
    }
    return true;
  }
  face::Detection detect(const QImage& picture) const override {
    std::lock_guard lock(s_->mutex);
    // Recorded ahead of the scripted exception and error, so seen also tells whether a failed
    // picture got as far as the detector.
    s_->seen.append(picture.size());
    if (s_->throwInDetect) throw std::runtime_error("out of memory");
    face::Detection d;
    d.width = picture.width();
    d.height = picture.height();
    d.error = s_->error;
    if (!d.ok()) {
      d.message = "face model failed: broken";
      return d;
    }
    d.faces = s_->faces;
    return d;
  }

 private:
  std::shared_ptr<Script> s_;
};

// A face with the box (x, y, w, h) whose nose is `turn` of the eye distance off the middle.
face::Face faceAt(double x, double y, double w, double h, double turn = 0) {
  face::Face f;
  f.left = x, f.top = y, f.width = w, f.height = h;
  // The eyes sit at 0.3 and 0.7 of the width, so their middle is the box's middle and their
  // distance 0.4 of the width. For w = 200 that is 80, and turn 0.41 moves the nose by 32.8.
  const double eyeY = y + h * 0.4, eyeDistance = w * 0.4;
  f.landmarks[face::kRightEye] = {x + w * 0.3, eyeY};
  f.landmarks[face::kLeftEye] = {x + w * 0.3 + eyeDistance, eyeY};
  f.landmarks[face::kNoseTip] = {x + w * 0.5 + turn * eyeDistance, y + h * 0.6};
  f.score = 0.9;
  return f;
}

// Gives each test its own folder, script and service. The service is declared last and so is built
// after the script it needs, and destroyed before the folder is removed.
struct FaceServiceTest : ::testing::Test {
  coretest::CleanState clean;
  QTemporaryDir dir;
  std::shared_ptr<Script> script = std::make_shared<Script>();
  OnDeviceFaceDetectionService::DetectorFactory scripted() const {
    // The lambda holds its own reference to the script, not to the fixture, so a detector can
    // outlive the test's members. The count goes up before the throw and so includes attempts that
    // fail.
    return [s = script]() -> std::unique_ptr<FaceDetectorBackend> {
      ++s->created;
      if (s->throwInFactory) throw std::runtime_error("no memory for the detector");
      return std::make_unique<ScriptedDetector>(s);
    };
  }
  OnDeviceFaceDetectionService service{scripted()};

  QString path(const QString& name) const { return dir.filePath(name); }

  // The scripted detector does not look at pixels, so one plain colour is enough; only the size
  // matters.
  QString writePicture(const QString& name, QSize size, const char* format = "JPEG") {
    QImage image(size, QImage::Format_RGB888);
    image.fill(QColor(120, 140, 160));
    EXPECT_TRUE(image.save(path(name), format));
    return path(name);
  }
  QString writeBytes(const QString& name, const QByteArray& bytes) {
    QFile f(path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path(name);
  }

  Result<FaceDetectionResult> detect(const QString& file, const QString& id = QStringLiteral("p1")) {
    return coretest::await(service.detectFacesInImage(id, file));
  }
};

void expectBox(const FaceBoundingBox& box, double left, double top, double width, double height) {
  EXPECT_DOUBLE_EQ(box.left, left);
  EXPECT_DOUBLE_EQ(box.top, top);
  EXPECT_DOUBLE_EQ(box.width, width);
  EXPECT_DOUBLE_EQ(box.height, height);
}

// Runs f and gives the text of what it throws. The fallback text makes a missing exception show up
// as a plain mismatch in EXPECT_EQ.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "nothing thrown";
}

}  // namespace

// The longer side 4000 is reduced to 1280, scale 0.32, and boxes are divided by it on the way
// back: 128 / 0.32 = 400 and 57.6 / 0.32 = 180. Counting needs both rules, size and frontal view,
// while detectedFaces lists every face found.
TEST_F(FaceServiceTest, LargePictureIsAnalysedAt1280AndReportedInItsOwnPixels) {
  const QString photo = writePicture("big.jpg", {4000, 3000});
  // In the 1280 x 960 picture the detector sees (0.3 % of it is 3686.4 pixels):
  script->faces = {
      faceAt(128, 96, 64, 57.6),           // exactly 0.3 %: counts
      faceAt(400, 96, 64, 57.5),           // just under 0.3 %: listed, not counted
      faceAt(600, 300, 200, 200, 0.41),    // large but turned away: listed, not counted
      faceAt(900, 500, 160, 180, -0.2),    // large and frontal enough: counts
  };
  const auto r = detect(photo);
  ASSERT_TRUE(r.isSuccess()) << r.error()->message.toStdString();
  EXPECT_EQ(script->seen, QList<QSize>{QSize(1280, 960)});

  const FaceDetectionResult& faces = r.value();
  EXPECT_EQ(faces.imageId, "p1");
  EXPECT_FALSE(faces.failed);
  EXPECT_EQ(faces.facesCount, 2);
  EXPECT_DOUBLE_EQ(faces.confidence, 0.95);
  EXPECT_GE(faces.processingTimeMs, 0);
  ASSERT_EQ(faces.detectedFaces.size(), 4);
  expectBox(faces.detectedFaces[0].boundingBox, 400, 300, 200, 180);
  expectBox(faces.detectedFaces[3].boundingBox, 2812.5, 1562.5, 500, 562.5);
  // The second face has frontal landmarks but is too small, and is still false: the flag joins
  // both rules, size as well as direction.
  const bool looking[] = {true, false, false, true};
  for (int i = 0; i < 4; ++i) {
    const DetectedFace& f = faces.detectedFaces[i];
    EXPECT_EQ(f.isLookingAtCamera, looking[i]) << i;
    EXPECT_DOUBLE_EQ(f.confidence, 0.95);
    EXPECT_FALSE(f.leftEyeOpenProbability || f.rightEyeOpenProbability || f.smilingProbability);
  }
}

// A caller that holds the decoded picture hands it over in memory: it is
// reduced and reported like a file, and an empty picture is a failure.
TEST_F(FaceServiceTest, APictureInMemoryIsAnalysedLikeAFile) {
  script->faces = {faceAt(900, 500, 160, 180, -0.2)};
  QImage picture(4000, 3000, QImage::Format_RGB888);
  picture.fill(QColor(120, 140, 160));
  const auto r = coretest::await(service.detectFacesInPicture(QStringLiteral("p2"), picture));
  ASSERT_TRUE(r.isSuccess()) << r.error()->message.toStdString();
  EXPECT_EQ(script->seen, QList<QSize>{QSize(1280, 960)});
  EXPECT_EQ(r.value().imageId, "p2");
  EXPECT_EQ(r.value().facesCount, 1);
  ASSERT_EQ(r.value().detectedFaces.size(), 1);
  expectBox(r.value().detectedFaces[0].boundingBox, 2812.5, 1562.5, 500, 562.5);

  const auto empty = coretest::await(service.detectFacesInPicture(QStringLiteral("p3"), QImage()));
  EXPECT_FALSE(empty.isSuccess());
}

// Upright, 2000 is the longer side, so the scale is 0.64 and 1500 becomes 960. The box is reported
// in upright pixels: 100 / 0.64 = 156.25 and 150 / 0.64 = 234.375.
TEST_F(FaceServiceTest, PicturesAreAnalysedUpright) {
  // Stored 2000 x 1500 and turned a quarter by its EXIF orientation: 1500 x 2000 upright.
  QImage stored(2000, 1500, QImage::Format_RGB888);
  stored.fill(Qt::darkGray);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(stored.save(&buffer, "JPEG"));
  std::vector<uint8_t> bytes(jpeg.begin(), jpeg.end());
  bytes = facetest::withExifOrientation(bytes, 6);
  const QString turned = writeBytes("turned.jpg", QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                             qsizetype(bytes.size())));
  const QString small = writePicture("small.png", {640, 480}, "PNG");

  script->faces = {faceAt(100, 200, 150, 160)};
  const auto r = coretest::await(service.detectFacesInImages({"turned", "small"}, {turned, small}));
  ASSERT_TRUE(r.isSuccess());
  // The order is checked too: the batch gives its pictures to the detector in list order. The
  // extra parentheses keep the macro from splitting its argument at the commas inside the braces.
  EXPECT_EQ(script->seen, (QList<QSize>{QSize(960, 1280), QSize(640, 480)}));
  ASSERT_EQ(r.value().size(), 2);
  ASSERT_EQ(r.value()[0].detectedFaces.size(), 1);
  ASSERT_EQ(r.value()[1].detectedFaces.size(), 1);
  expectBox(r.value()[0].detectedFaces[0].boundingBox, 156.25, 312.5, 234.375, 250);
  // Small pictures are analysed as they are.
  EXPECT_EQ(r.value()[1].detectedFaces[0].boundingBox, (FaceBoundingBox{100, 200, 150, 160}));
}

TEST_F(FaceServiceTest, PictureWithoutFacesIsZeroFacesNotAFailure) {
  const auto r = detect(writePicture("empty.png", {300, 200}, "PNG"));
  ASSERT_TRUE(r.isSuccess());
  EXPECT_EQ(r.value().facesCount, 0);
  EXPECT_TRUE(r.value().detectedFaces.isEmpty());
  EXPECT_DOUBLE_EQ(r.value().confidence, 0);
  EXPECT_FALSE(r.value().failed);
}

// A failure of one picture comes back as a failed Result, even if the detector throws; a failed
// start, in contrast, is thrown.
TEST_F(FaceServiceTest, UnreadablePicturesAndDetectorErrorsAreFailuresNotZeroFaces) {
  const QString good = writePicture("good.png", {300, 200}, "PNG");
  const QString missing = path("missing.jpg");
  const QString garbage = writeBytes("garbage.jpg", QByteArray("this is not a picture at all", 28));
  const QString cut = writeBytes("cut.png", [&] {
    QFile f(good);
    f.open(QIODevice::ReadOnly);
    // The PNG signature and IHDR end at byte 33, so the first 60 bytes give a valid size while the
    // rest of the file is cut off.
    return f.read(60);  // the header without the pixels
  }());
  // Each picture that reaches the detector has one countable face, so a failure taken for a result
  // would show as 1, not 0.
  script->faces = {faceAt(10, 10, 100, 100)};

  EXPECT_EQ(detect(missing).error()->message, "Face detection failed: file not found: " + missing);
  EXPECT_EQ(detect(QString()).error()->message, "Face detection failed: file not found: ");
  EXPECT_TRUE(detect(garbage).error()->message.startsWith("Face detection failed: the picture cannot be decoded: "));
  EXPECT_TRUE(detect(cut).error()->message.startsWith("Face detection failed: the picture cannot be decoded: "));
  EXPECT_TRUE(detect(dir.path()).isFailure());  // a folder is not a picture file
  EXPECT_TRUE(script->seen.isEmpty());          // none of these reached the detector

  script->error = face::DetectError::kInferenceFailed;
  EXPECT_EQ(detect(good).error()->message, "Face detection failed: face model failed: broken");
  script->error = face::DetectError::kNone;
  script->throwInDetect = true;
  EXPECT_EQ(detect(good).error()->message, "Face detection failed: out of memory");
  script->throwInDetect = false;

  // In a batch each picture keeps its place; a failed one is marked, not counted as 0.
  const auto batch =
      coretest::await(service.detectFacesInImages({"a", "b", "c", "d"}, {good, missing, garbage, good}));
  // The batch succeeds as a whole though two of its pictures fail; the failed flag is what tells
  // them from pictures without faces.
  ASSERT_TRUE(batch.isSuccess());
  const QList<FaceDetectionResult>& results = batch.value();
  ASSERT_EQ(results.size(), 4);
  const char* ids[] = {"a", "b", "c", "d"};
  const bool failed[] = {false, true, true, false};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(results[i].imageId, ids[i]);
    EXPECT_EQ(results[i].failed, failed[i]) << i;
    EXPECT_EQ(results[i].facesCount, failed[i] ? 0 : 1) << i;
  }
  EXPECT_TRUE(coretest::await(service.detectFacesInImages({}, {})).value().isEmpty());

  // Unequal lists leave no way to pair ids with paths, so the whole batch fails.
  const auto uneven = coretest::await(service.detectFacesInImages({"a"}, {good, good}));
  ASSERT_TRUE(uneven.isFailure());
  EXPECT_EQ(uneven.error()->message, "Batch face detection failed: 1 photo ids for 2 paths");
}

TEST_F(FaceServiceTest, APhotoThatGivesNoAnswerFailsAloneNamedAndTheServiceGoesWithoutIt) {
  const QString good = writePicture("good.png", {300, 200}, "PNG");
  ASSERT_TRUE(QDir().mkpath(path("share_held")));
  const QString held = writePicture("share_held/held.png", {300, 200}, "PNG");
  script->faces = {faceAt(10, 10, 100, 100)};
  // Held by pointer so that the test can destroy this service at a chosen moment, while the file
  // is still held.
  auto limited = std::make_unique<OnDeviceFaceDetectionService>(scripted(), 5s);
  testutil::TimedFileHold share("share_held");

  const auto single = coretest::await(limited->detectFacesInImage("h", held));
  ASSERT_TRUE(single.isFailure());
  EXPECT_EQ(single.error()->kind, AppError::Kind::FileSystem);
  EXPECT_EQ(single.error()->message, filesGaveNoAnswer({held}));

  // The photos around it are counted; the held one is failed, not 0 faces.
  const auto batch = coretest::await(limited->detectFacesInImages({"a", "h", "c"}, {good, held, good}));
  ASSERT_TRUE(batch.isSuccess());
  // A photo without an answer carries both flags, failed and unanswered, and still keeps its place
  // in the batch.
  const bool unanswered[] = {false, true, false};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(batch.value()[i].failed, unanswered[i]) << i;
    EXPECT_EQ(batch.value()[i].unanswered, unanswered[i]) << i;
    EXPECT_EQ(batch.value()[i].facesCount, unanswered[i] ? 0 : 1) << i;
  }

  // The service is destroyed before the hold is checked, so a destructor that waits for the held
  // file would be caught too.
  limited.reset();
  EXPECT_FALSE(share.expired()) << "the detection or the service's end waited for the share";
  EXPECT_GT(share.waiting(), 0);
  share.release();
}

TEST_F(FaceServiceTest, ConcurrentFirstCallsShareOneStart) {
  const QString photo = writePicture("one.png", {200, 200}, "PNG");
  // Long enough for all three callers to arrive during the one start.
  script->initTime = 150ms;
  const QVariantMap before = service.getStatistics();
  EXPECT_EQ(before, (QVariantMap{{"isInitialized", false},
                                 {"detectorType", "Not initialized"},
                                 {"version", "8.0.0"},
                                 {"platform", "linux"}}));
  EXPECT_EQ(script->created, 0);  // nothing starts before the first use

  std::optional<Result<FaceDetectionResult>> first;
  std::optional<Result<QList<FaceDetectionResult>>> second;
  bool started = false;
  // Named tasks: g++ 12 mishandles brace lists inside a co_await expression.
  auto a = [&]() -> QCoro::Task<void> {
    QCoro::Task<Result<FaceDetectionResult>> one = service.detectFacesInImage("a", photo);
    first = co_await std::move(one);
  };
  auto b = [&]() -> QCoro::Task<void> {
    const QStringList ids{"b"}, paths{photo};
    QCoro::Task<Result<QList<FaceDetectionResult>>> many = service.detectFacesInImages(ids, paths);
    second = co_await std::move(many);
  };
  auto c = [&]() -> QCoro::Task<void> {
    QCoro::Task<void> start = service.initialize();
    co_await std::move(start);
    started = true;
  };
  // QCoro tasks run at once up to their first suspension, so all three calls are made before the
  // event loop gets a turn. The lambdas stay named because a coroutine reads its captures from the
  // lambda object, which must live as long as the task.
  auto ta = a();
  auto tb = b();
  auto tc = c();
  ASSERT_TRUE(testutil::waitUntil([&] { return first && second && started; }));
  EXPECT_TRUE(first->isSuccess());
  EXPECT_TRUE(second->isSuccess());
  EXPECT_EQ(script->created, 1);
  EXPECT_EQ(script->initCalls, 1);

  const QVariantMap after = service.getStatistics();
  EXPECT_EQ(after.value("isInitialized"), true);
  EXPECT_EQ(after.value("detectorType"), "scripted detector");
  EXPECT_EQ(after.value("version"), "8.0.0");
  EXPECT_EQ(after.value("platform"), "linux");
  EXPECT_EQ(after.value("initialized"), true);
  EXPECT_EQ(after.value("thresholds"), (QVariantMap{{"yawRatio", 0.4}, {"minFaceSizePercent", 0.3}}));
  // Together with the checks above this fixes the keys: the four known before the start plus
  // initialized and thresholds.
  EXPECT_EQ(after.size(), 6);

  coretest::await(service.initialize());
  EXPECT_EQ(script->initCalls, 1);
}

TEST_F(FaceServiceTest, FailedStartIsThrownAndTriedAgainByTheNextCall) {
  const QString photo = writePicture("one.png", {200, 200}, "PNG");
  // One failure only: the shared start uses it up, so the retry at the end succeeds.
  script->initFailuresLeft = 1;
  script->initTime = 100ms;
  const std::string expected = "Failed to initialize face detector: model file not found: /nowhere.onnx";

  // Two callers during the failing start share it and both hear of its failure.
  std::optional<std::string> errorA, errorB;
  // out is a parameter, and so is copied into each coroutine; one lambda can serve both callers.
  // The failure arrives as an exception from co_await, not as a failed Result.
  auto call = [&](std::optional<std::string>* out) -> QCoro::Task<void> {
    try {
      QCoro::Task<Result<FaceDetectionResult>> one = service.detectFacesInImage("a", photo);
      co_await std::move(one);
      *out = "nothing thrown";
    } catch (const std::exception& e) {
      *out = e.what();
    }
  };
  auto ta = call(&errorA);
  auto tb = call(&errorB);
  ASSERT_TRUE(testutil::waitUntil([&] { return errorA && errorB; }));
  EXPECT_EQ(*errorA, expected);
  EXPECT_EQ(*errorB, expected);
  EXPECT_EQ(script->initCalls, 1);
  EXPECT_EQ(service.getStatistics().value("isInitialized"), false);

  // The next call starts the detector again, and this time it is ready.
  const auto r = coretest::await(service.detectFacesInImages({"a"}, {photo}));
  ASSERT_TRUE(r.isSuccess());
  EXPECT_EQ(script->initCalls, 2);
  // The detector made for the failed start is kept; the retry repeats only its initialize().
  EXPECT_EQ(script->created, 1);
  EXPECT_EQ(service.getStatistics().value("isInitialized"), true);
}

// Here the factory itself throws, so there is no detector to keep and the retry must make a new
// one: created reaches 2, counting the failed attempt.
TEST_F(FaceServiceTest, DetectorThatCannotBeMadeIsTriedAgain) {
  script->throwInFactory = true;
  EXPECT_EQ(errorOf([&] { coretest::await(service.initialize()); }),
            "Failed to initialize face detector: no memory for the detector");
  script->throwInFactory = false;
  coretest::await(service.initialize());
  EXPECT_EQ(script->created, 2);
  EXPECT_EQ(service.getStatistics().value("isInitialized"), true);
}

// The picture is missing as well, yet the model's error is the one thrown: the detector starts
// before the batch turns to its pictures.
TEST(FaceServiceModel, MissingModelFailsTheStart) {
  coretest::CleanState clean;
  OnDeviceFaceDetectionService service([] { return makeBlazeFaceBackend("/nonexistent/face.onnx"); });
  EXPECT_EQ(errorOf([&] { coretest::await(service.detectFacesInImages({"a"}, {"/nonexistent/a.jpg"})); }),
            "Failed to initialize face detector: model file not found: /nonexistent/face.onnx");
  EXPECT_EQ(service.getStatistics().value("detectorType"), "Not initialized");
}

TEST(FaceServiceRegistration, RegisteredAtStartUpAndNotStarted) {
  coretest::CleanState clean;
  QTemporaryDir dir;
  // Set before registration, so that start-up code asking for the cache folder finds the test's
  // own.
  testutil::ScopedEnv cache("XDG_CACHE_HOME", dir.filePath("cache").toStdString());
  coretest::await(registerServices({dir.filePath("preferences.json")}));
  // The locator is asked for the interface only; the cast gives null if some other class was
  // registered.
  auto* service = qobject_cast<OnDeviceFaceDetectionService*>(&ServiceLocator::get<FaceDetectionService>());
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->getStatistics().value("isInitialized"), false);
}
