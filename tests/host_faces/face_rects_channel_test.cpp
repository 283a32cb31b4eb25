/*
 * Sends picture paths through a real channel pair and checks what the host's face detector
 * answers. A fixture joins a host end and an app end on one messenger; a request leaves from the
 * app end, and its reply comes back through a callback while the test waits. A successful reply is
 * a list with one map for each text path, holding the path, a debug line and the face rectangles.
 * A picture that fails puts its reason in the debug line and leaves the rectangles empty, so the
 * reply as a whole still succeeds.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <filesystem>
#include <optional>

#include <opencv2/core.hpp>

#include "base/face/blazeface_detector.h"
#include "engine/method_channel.h"
#include "host/face_rects_channel.h"
#include "tests/face_detector/face_test_pictures.h"
#include "tests/support/test_util.h"

using engine::MethodResponse;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;

namespace {

// The host's channel and the app's end of it, through the real codec.
struct FaceChannelFixture {
  explicit FaceChannelFixture(std::filesystem::path model = facetest::modelPath())
      : hostSide(std::make_unique<host::FaceRectsChannel>(&messenger, std::move(model))) {}

  // Turns the callback into a return value by waiting until it has filled the local result. When
  // the time runs out the caller gets a TIMEOUT error, so its success check fails instead of the
  // test hanging.
  MethodResponse call(const std::string& method, const Value& args, int timeoutMs = testutil::kRealWorkMs) {
    std::optional<MethodResponse> got;
    appSide.invokeMethod(method, args, [&](const MethodResponse& r) { got = r; });
    testutil::waitUntil([&] { return got.has_value(); }, timeoutMs);
    return got.value_or(MethodResponse::error("TIMEOUT", std::string("no reply")));
  }
  MethodResponse detect(const ValueList& paths) { return call("detectFacesWindows", ValueMap{{"imagePaths", paths}}); }

  // Declared ahead of both ends because each takes its address while being built. Members are
  // destroyed in reverse order, so the messenger also outlives them.
  engine::BinaryMessenger messenger;
  // Held by pointer so that a test can destroy the host end alone while the messenger and the app
  // end live on.
  std::unique_ptr<host::FaceRectsChannel> hostSide;
  engine::MethodChannel appSide{&messenger, "face_rects_channel"};
};

// The reference points into the reply, which must outlive it. A reply that holds no list reads as
// an empty one, so a size check fails cleanly.
const ValueList& entries(const MethodResponse& r) {
  static const ValueList none;
  const auto* list = r.result.getIf<ValueList>();
  return list ? *list : none;
}
// The key must be present, because the result of the lookup is dereferenced; only a value that
// yields no text reads as "?".
std::string text(const Value& map, const char* key) { return map.find(key)->asString().value_or("?"); }
const ValueList& faces(const Value& map) { return *map.find("faces")->getIf<ValueList>(); }

}  // namespace

TEST(FaceRectsChannel, ArgumentsThatAreNotAListOfPathsAnswerAtOnce) {
  FaceChannelFixture f;
  // Arguments that are no map at all give a null result, while a map without a usable path list
  // gives an empty list.
  const auto notMap = f.call("detectFacesWindows", ValueList{Value("a.jpg")});
  ASSERT_TRUE(notMap.isSuccess());
  EXPECT_TRUE(notMap.result.isNull());
  // In turn: no key at all, a bare text where the list belongs, and a good list under the wrong
  // key.
  for (const Value& args : {Value(ValueMap{}), Value(ValueMap{{"imagePaths", "a.jpg"}}),
                            Value(ValueMap{{"paths", ValueList{Value("a.jpg")}}})}) {
    const auto r = f.call("detectFacesWindows", args);
    ASSERT_TRUE(r.isSuccess());
    EXPECT_EQ(r.result, Value(ValueList{}));
  }
  const auto empty = f.detect({});
  ASSERT_TRUE(empty.isSuccess());
  EXPECT_EQ(empty.result, Value(ValueList{}));
  EXPECT_EQ(f.call("detectFaces", ValueMap{}).kind, MethodResponse::Kind::NotImplemented);
}

TEST(FaceRectsChannel, RepliesPerTextPathInOrderWithFacesOfTheFixture) {
  FaceChannelFixture f;
  QTemporaryDir dir;
  const std::string missing = dir.filePath("missing.jpg").toStdString();
  const std::string notes = dir.filePath("notes.jpg").toStdString();
  // The file exists under a picture's name but holds four letters, so it gets past opening and
  // fails in decoding.
  facetest::writeFile(notes, {'t', 'e', 'x', 't'});
  const std::string astronaut = facetest::astronautPath().string();
  const std::string coffee = facetest::coffeePath().string();

  // Entries close up over a skipped value: the missing file is third in the request but entry 1 in
  // the reply, and the coffee picture moves from 4 to 3.
  const auto r = f.detect({Value(astronaut), Value(7), Value(missing), Value(notes), Value(coffee)});
  ASSERT_TRUE(r.isSuccess()) << r.code;
  const ValueList& list = entries(r);
  ASSERT_EQ(list.size(), 4u);  // the number is skipped

  EXPECT_EQ(text(list[0], "imagePath"), astronaut);
  EXPECT_EQ(text(list[0], "debugInfo"), "FD: ori=512x512 scaled=512x512 faces=1\n");
  ASSERT_EQ(faces(list[0]).size(), 1u);
  const Value& rect = faces(list[0])[0];
  // The kind matters as well as the value: a whole number sent as an integer would fail here.
  for (const char* key : {"left", "top", "width", "height"}) EXPECT_TRUE(rect.find(key)->is<double>()) << key;
  const cv::Rect2d box(*rect.find("left")->asNumber(), *rect.find("top")->asNumber(),
                       *rect.find("width")->asNumber(), *rect.find("height")->asNumber());
  // Overlap is shared area over combined area. For a 100 x 100 box, a sideways shift of 10 gives
  // 9000 / 11000 = 0.82 and passes, while 15 gives 8500 / 11500 = 0.74 and fails.
  EXPECT_GE(facetest::iou(box, {facetest::kAstronautFace[0], facetest::kAstronautFace[1],
                                facetest::kAstronautFace[2], facetest::kAstronautFace[3]}),
            0.75);

  EXPECT_EQ(text(list[1], "imagePath"), missing);
  EXPECT_EQ(text(list[1], "debugInfo"), "FD: file_open_failed");
  EXPECT_TRUE(faces(list[1]).empty());
  // A file that is no picture fails its own entry only.
  EXPECT_EQ(text(list[2], "debugInfo"), "FD: decode_failed");
  EXPECT_TRUE(faces(list[2]).empty());
  EXPECT_EQ(text(list[3], "imagePath"), coffee);
  EXPECT_EQ(text(list[3], "debugInfo"), "FD: ori=600x400 scaled=600x400 faces=0\n");
  EXPECT_TRUE(faces(list[3]).empty());
}

TEST(FaceRectsChannel, PicturesInOtherFormatsAreDecodedByTheHost) {
  FaceChannelFixture f;
  QTemporaryDir dir;
  const QImage astronaut(QString::fromStdString(facetest::astronautPath().string()));
  ASSERT_FALSE(astronaut.isNull());
  for (const char* format : {"webp", "tiff"}) {
    const QString path = dir.filePath(QStringLiteral("astronaut.") + format);
    // Qt writes these formats only when its plugins for them are installed; otherwise save returns
    // false and the test stops, naming the format.
    ASSERT_TRUE(astronaut.save(path, format)) << format;
    const auto r = f.detect({Value(path.toStdString())});
    ASSERT_EQ(entries(r).size(), 1u) << format;
    EXPECT_EQ(text(entries(r)[0], "debugInfo"), "FD: ori=512x512 scaled=512x512 faces=1\n") << format;
  }
}

TEST(FaceRectsChannel, SidewaysLargePhotoIsReportedInItsDisplayedPixels) {
  FaceChannelFixture f;
  QTemporaryDir dir;
  // 6000 x 1750 as displayed, stored turned a quarter to the left with orientation 6.
  const auto group = facetest::makeGroupPicture(2.5);
  cv::Mat stored;
  // The stored picture is 1750 wide and 6000 high. Orientation 6 asks for a quarter turn
  // clockwise, which undoes this one.
  cv::rotate(group.bgr, stored, cv::ROTATE_90_COUNTERCLOCKWISE);
  const std::string path = dir.filePath("group.jpg").toStdString();
  facetest::writeFile(path, facetest::withExifOrientation(facetest::encode(stored, ".jpg"), 6));

  const auto r = f.detect({Value(path)});
  ASSERT_EQ(entries(r).size(), 1u);
  const Value& entry = entries(r)[0];
  // The size is taken after turning, and the long side is brought to 4096: 1750 * 4096 / 6000 =
  // 1194.7, which rounds to 1195.
  EXPECT_EQ(text(entry, "debugInfo"), "FD: ori=6000x1750 scaled=4096x1195 faces=5\n");
  std::vector<face::Face> found;
  for (const Value& rect : faces(entry)) {
    face::Face face;
    face.left = *rect.find("left")->asNumber();
    face.top = *rect.find("top")->asNumber();
    face.width = *rect.find("width")->asNumber();
    face.height = *rect.find("height")->asNumber();
    found.push_back(face);
  }
  // The expected boxes belong to the full-size picture, so detections must be scaled back: x =
  // 2048 in the 4096-wide copy has to be reported as 3000.
  EXPECT_TRUE(facetest::matchesOneToOne(group.faces, found, 0.6));
}

TEST(FaceRectsChannel, WithoutAModelEveryPathSaysTheDetectorCouldNotBeCreated) {
  QTemporaryDir dir;
  FaceChannelFixture f(dir.filePath("no-model.onnx").toStdString());
  // The second path does not exist either, yet its entry must name the detector and not the file.
  const auto r = f.detect({Value(facetest::astronautPath().string()), Value("/nowhere.jpg")});
  ASSERT_EQ(entries(r).size(), 2u);
  for (const Value& entry : entries(r)) {
    EXPECT_EQ(text(entry, "debugInfo"), "FD: detector_create_failed");
    EXPECT_TRUE(faces(entry).empty());
  }
}

TEST(FaceRectsChannel, SeveralCallsRunTogetherAndEachGetsItsOwnReply) {
  FaceChannelFixture f;
  const std::string astronaut = facetest::astronautPath().string();
  const std::string coffee = facetest::coffeePath().string();
  std::vector<std::optional<MethodResponse>> got(6);
  for (size_t i = 0; i < got.size(); ++i) {
    // Neighbouring calls expect different face counts, one for even and none for odd, so a reply
    // delivered to the wrong call shows up.
    const std::string& path = i % 2 ? coffee : astronaut;
    // Sent directly, because the fixture's own call would wait for each reply before the next
    // request.
    f.appSide.invokeMethod("detectFacesWindows", ValueMap{{"imagePaths", ValueList{Value(path)}}},
                           [&got, i](const MethodResponse& r) { got[i] = r; });
  }
  ASSERT_TRUE(testutil::waitUntil([&] { return std::all_of(got.begin(), got.end(), [](auto& g) { return g.has_value(); }); }));
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(entries(*got[i]).size(), 1u);
    EXPECT_EQ(faces(entries(*got[i])[0]).size(), i % 2 ? 0u : 1u) << i;
  }
}

TEST(FaceRectsChannel, ClosingTheChannelWhileCallsRunAnswersThemAndWaits) {
  FaceChannelFixture f;
  std::vector<std::optional<MethodResponse>> got(3);
  ValueList many;
  // Twenty pictures in each of three calls keep the workers busy well past the moment of closing.
  for (int i = 0; i < 20; ++i) many.push_back(Value(facetest::astronautPath().string()));
  for (size_t i = 0; i < got.size(); ++i)
    f.appSide.invokeMethod("detectFacesWindows", ValueMap{{"imagePaths", many}},
                           [&got, i](const MethodResponse& r) { got[i] = r; });
  // Let the calls reach the workers, then close.
  testutil::waitUntil([] { return false; }, 200);
  f.hostSide.reset();
  // The host end is already gone here, so its replies have to arrive without it. Only success is
  // checked; how many entries each reply holds is left open.
  ASSERT_TRUE(testutil::waitUntil([&] { return std::all_of(got.begin(), got.end(), [](auto& g) { return g.has_value(); }); }));
  for (const auto& g : got) EXPECT_TRUE(g->isSuccess());
}

TEST(FaceRectsChannel, SummaryLineFollowsTheLongSideRule) {
  EXPECT_EQ(host::faceSummaryLine(1000, 800, 2), "FD: ori=1000x800 scaled=1000x800 faces=2\n");
  // 4000 * 4096 / 6000 = 2730.7, so the short side rounds up to 2731.
  EXPECT_EQ(host::faceSummaryLine(4000, 6000, 0), "FD: ori=4000x6000 scaled=2731x4096 faces=0\n");
  EXPECT_EQ(host::faceSummaryLine(4096, 4096, 1), "FD: ori=4096x4096 scaled=4096x4096 faces=1\n");
  // The short side would come to 0.04 and is held at 1, so a scaled picture never has an empty
  // side.
  EXPECT_EQ(host::faceSummaryLine(100000, 1, 0), "FD: ori=100000x1 scaled=4096x1 faces=0\n");
}
