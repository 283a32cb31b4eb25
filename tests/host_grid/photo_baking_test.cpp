// Parallel photo baking: thread count, upright decoding, placement, stroke and the channel method.
#include <gtest/gtest.h>

#include "host/photo_baking.h"
#include "tests/host_grid/grid_fixture.h"
#include "tests/support/clear_pictures.h"
#include "tests/tilepress/picture_fixtures.h"

using engine::MethodResponse;
using engine::Value;
using engine::ValueList;
using engine::ValueMap;
using namespace gridtest;

// Covers how the number of baking threads follows from the caller's limit and the count of
// hardware threads.
TEST(PhotoBaking, ThreadCountRule) {
  struct Case {
    int maxThreads;
    unsigned hardware;
    int expected;
  };
  // A limit of zero or less means automatic: one less than the hardware count, held between 1 and
  // 8. So 12 gives 11 and is cut to 8, 4 gives 3, and an unknown count of 0 still gives 1. A
  // positive limit is used as it stands, even above the hardware count (3 on 2 threads stays 3),
  // but 20 is cut to the same ceiling of 8.
  for (const Case& c : std::vector<Case>{{0, 12, 8}, {0, 2, 1}, {0, 1, 1}, {0, 0, 1}, {0, 4, 3}, {-5, 6, 5},
                                         {3, 2, 3}, {20, 64, 8}, {1, 64, 1}}) {
    EXPECT_EQ(host::bakeThreadCount(c.maxThreads, c.hardware), c.expected) << c.maxThreads << " " << c.hardware;
  }
}

TEST(PhotoBaking, DecodesUprightOnEveryPath) {
  Workspace ws;
  // Stored 200 × 100, left half red; orientation 6 stands it upright as
  // 100 × 200 with the red half on top.
  auto stored = fixtures::solid(200, 100, {0, 0, 255});
  fixtures::fillRect(stored, 0, 0, 100, 100, {255, 0, 0});
  const auto file = ws.path("turned.jpg");
  // The last argument is the EXIF orientation. The pixels themselves stay stored lying down, so a
  // decoder that ignores the tag yields a wide picture.
  fixtures::writeJpeg(file, stored, 6);
  // Full-size decode and reduced decode.
  for (QSize required : {QSize(0, 0), QSize(20, 40)}) {
    const QImage image = host::LoadImageForBake(file.string(), required.width(), required.height());
    ASSERT_FALSE(image.isNull());
    // Only the proportions are compared, because a reduced decode need not hit the required size
    // exactly. Narrower than tall is enough to prove the turn was applied.
    EXPECT_LT(image.width(), image.height()) << required.width();
  }
  host::BakeRequest r;
  r.sourcePath = file.string();
  r.canvasWidth = 100;
  r.canvasHeight = 200;
  const QImage canvas = host::RenderImageWithEffects(r);
  ASSERT_FALSE(canvas.isNull());
  // The canvas has the upright picture's own size, so the colours meet at y = 100. Rows 40 and 160
  // lie far enough from that seam for JPEG smearing not to matter.
  EXPECT_TRUE(near(canvas.pixelColor(50, 40), Qt::red));
  EXPECT_TRUE(near(canvas.pixelColor(50, 160), Qt::blue));
}

TEST(PhotoBaking, APhotosClearPartsLieOnWhiteInEveryKindOfFile) {
  // Reduced while decoding, as a photo larger than its canvas is; the host
  // reads no HEIF, which reaches it only as the application's JPEG copy.
  Workspace ws;
  for (const clearpics::Kind& kind : clearpics::writeKinds(QString::fromStdString(ws.root.string()))) {
    if (kind.path.endsWith(QLatin1String(".heic"))) continue;
    host::BakeRequest r;
    r.sourcePath = kind.path.toStdString();
    r.canvasWidth = clearpics::kWidth / 8;
    r.canvasHeight = clearpics::kHeight / 8;
    const QImage canvas = host::RenderImageWithEffects(r);
    ASSERT_FALSE(canvas.isNull()) << kind.name;
    EXPECT_EQ(clearpics::lookAt(canvas, canvas.rect(), kind), "");
  }
}

TEST(PhotoBaking, CoversTheCanvasTurnsAndDrawsTheStroke) {
  Workspace ws;
  const auto photo = ws.halves("p.png", 400, 300, Qt::red, Qt::blue);
  host::BakeRequest r;
  // One request is reused for the whole test, so each step must put back what the step before it
  // changed, or the effects would add up in the samples.
  r.sourcePath = photo;
  r.canvasWidth = 60;
  r.canvasHeight = 40;
  QImage canvas = host::RenderImageWithEffects(r);
  // Covering takes the larger of the two ratios: 60/400 = 0.15 against 40/300 = 0.133. The photo
  // becomes 60 × 45, and 5 rows are lost to the crop while the full width stays, which keeps the
  // colour seam at x = 30.
  ASSERT_EQ(canvas.size(), QSize(60, 40));
  EXPECT_TRUE(near(canvas.pixelColor(5, 20), Qt::red));
  EXPECT_TRUE(near(canvas.pixelColor(55, 20), Qt::blue));
  EXPECT_TRUE(near(canvas.pixelColor(10, 0), Qt::red)) << "covered to the edge";
  EXPECT_TRUE(near(canvas.pixelColor(50, 39), Qt::blue)) << "covered to the edge";

  r.rotateForOutput = true;  // the red left half turns to the top
  canvas = host::RenderImageWithEffects(r);
  // Left going to the top is a quarter turn clockwise. Both samples share x = 30, so only their
  // height can tell the colours apart.
  EXPECT_TRUE(near(canvas.pixelColor(30, 5), Qt::red));
  EXPECT_TRUE(near(canvas.pixelColor(30, 35), Qt::blue));

  r.rotateForOutput = false;
  r.offsetX = 100;  // shifted off the canvas on the left: white shows
  canvas = host::RenderImageWithEffects(r);
  EXPECT_TRUE(near(canvas.pixelColor(5, 20), Qt::white));

  // Strength 0.5 on 60 × 40: a 2-pixel border inside the canvas.
  r.offsetX = 0;
  r.stroke = 0.5f;
  // The colour is packed as alpha, red, green, blue: this one is opaque green.
  r.strokeColor = 0xFF00FF00u;
  canvas = host::RenderImageWithEffects(r);
  EXPECT_TRUE(near(canvas.pixelColor(0, 20), Qt::green));
  EXPECT_TRUE(near(canvas.pixelColor(1, 20), Qt::green));
  // The border takes columns 0 and 1, so column 4 must already show the photo.
  EXPECT_TRUE(near(canvas.pixelColor(4, 20), Qt::red));
  r.strokeExternal = true;  // centred on the edge: half the width shows
  canvas = host::RenderImageWithEffects(r);
  // Of the 2-pixel line only 1 pixel falls inside the canvas, so column 0 is green and column 2 is
  // photo again.
  EXPECT_TRUE(near(canvas.pixelColor(0, 20), Qt::green));
  EXPECT_TRUE(near(canvas.pixelColor(2, 20), Qt::red, 60));

  std::string why;
  r.canvasWidth = 0;
  // A canvas without width gives a null image rather than an empty one, and the optional second
  // argument receives the reason.
  EXPECT_TRUE(host::RenderImageWithEffects(r, &why).isNull());
  EXPECT_NE(why.find("canvas"), std::string::npos);
}

TEST(PhotoBaking, ChannelBakesTheAcceptedRequestsIntoTheWorkingFolder) {
  Workspace ws;
  GridChannel channel;
  const auto photo = ws.photo("p.jpg", 80, 60, Qt::blue);
  // The frame file does not exist, yet this request is expected to bake. The stroke colour arrives
  // as a real number: 4294901760 is 0xFFFF0000, opaque red.
  const ValueMap valid{{"sourcePath", photo},
                       {"canvasWidth", std::int32_t{60}},
                       {"canvasHeight", std::int32_t{40}},
                       {"framePath", ws.path("no_frame.png").string()},
                       {"effects", ValueMap{{"stroke", 1.5}, {"strokeColor", 4294901760.0}, {"strokeExternal", true}}}};
  ValueMap noHeight = valid;
  noHeight.erase("canvasHeight");
  ValueMap missingPhoto = valid;
  missingPhoto["sourcePath"] = ws.path("nothing.jpg").string();
  // Of the four entries, the text and the map without a height are dropped before baking and
  // counted nowhere. The missing photo is well formed, so it is accepted and fails later. That
  // leaves one success, one failure and two results.
  const ValueMap args{{"requests", ValueList{Value("text"), valid, noHeight, missingPhoto}},
                      {"jpegQuality", std::int32_t{250}},
                      {"maxThreads", std::int32_t{3}}};
  const MethodResponse r = channel.call("bakeImagesForPrinting", args);
  // A photo that fails to bake does not fail the call; its error travels inside its own result.
  ASSERT_TRUE(r.isSuccess()) << r.code << " " << r.message.value_or("");
  EXPECT_EQ(*r.result.find("successCount"), Value(std::int32_t{1}));
  EXPECT_EQ(*r.result.find("failureCount"), Value(std::int32_t{1}));
  const auto& results = *r.result.find("results")->getIf<ValueList>();
  ASSERT_EQ(results.size(), 2u);
  // The index counts accepted requests, not places in the list sent: the valid request was second
  // there and is 0 here.
  EXPECT_EQ(*results[0].find("index"), Value(std::int32_t{0}));
  EXPECT_EQ(*results[0].find("success"), Value(true));
  const std::string baked = results[0].find("bakedPath")->asString().value_or("");
  EXPECT_EQ(fs::path(baked).parent_path().parent_path(), ws.work);
  // rfind with position 0 tests for a prefix, leaving the rest of the folder name open.
  EXPECT_EQ(fs::path(baked).parent_path().filename().string().rfind("Stickora_Baking_", 0), 0u);
  EXPECT_EQ(fs::path(baked).filename().string().rfind("baked_0000_", 0), 0u);
  EXPECT_EQ(sizeOf(baked), QSize(60, 40));
  // strokeExternal came as a flag, not a real: the 6-pixel red stroke stays inside.
  EXPECT_TRUE(near(pixelOf(baked, 1, 20), Qt::red));
  EXPECT_TRUE(near(pixelOf(baked, 30, 20), Qt::blue));
  EXPECT_EQ(*results[1].find("index"), Value(std::int32_t{1}));
  EXPECT_EQ(*results[1].find("error"), Value("Failed to render image with effects"));

  struct Case {
    Value args;
    const char* code;
    const char* message;
  };
  // Arguments of the wrong shape and a list with nothing usable in it are told apart by their
  // codes. The same incomplete request that was dropped silently above is an error once no other
  // request remains.
  for (const Case& c : std::vector<Case>{
           {Value(ValueList{}), "INVALID_ARGUMENTS", "Expected map of arguments"},
           {Value(ValueMap{}), "INVALID_ARGUMENTS", "Missing or invalid 'requests' parameter"},
           {Value(ValueMap{{"requests", ValueMap{}}}), "INVALID_ARGUMENTS", "Missing or invalid 'requests' parameter"},
           {Value(ValueMap{{"requests", ValueList{noHeight}}}), "NO_REQUESTS", "No valid bake requests found"},
       }) {
    const MethodResponse e = channel.call("bakeImagesForPrinting", c.args);
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.message, c.message);
  }
}
