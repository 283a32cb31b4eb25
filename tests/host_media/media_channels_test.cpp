// The host's thumbnail and picture-metadata channels, driven through the real
// codec as the application calls them, on real picture files.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <optional>
#include <utility>

#include "base/pictures/picture_room.h"
#include "engine/method_channel.h"
#include "host/media_channels.h"
#include "host/upright_picture.h"
#include "tests/photos/photo_test_pictures.h"
#include "tests/support/clear_pictures.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/tagged_pictures.h"
#include "tests/support/test_util.h"

namespace {

using engine::Value;
using engine::ValueMap;

struct MediaChannelsFixture : ::testing::Test {
  QTemporaryDir dir;
  engine::BinaryMessenger messenger;
  engine::MethodChannel thumbnailHost{&messenger, host::kThumbnailChannelName};
  engine::MethodChannel mediaInfoHost{&messenger, host::kMediaInfoChannelName};
  host::MediaChannels channels{thumbnailHost, mediaInfoHost};
  engine::MethodChannel thumbnailApp{&messenger, host::kThumbnailChannelName};
  engine::MethodChannel mediaInfoApp{&messenger, host::kMediaInfoChannelName};

  static void SetUpTestSuite() { QImageReader::setAllocationLimit(1024); }

  QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  static engine::MethodResponse call(engine::MethodChannel& channel, const std::string& method, const Value& args) {
    std::optional<engine::MethodResponse> got;
    channel.invokeMethod(method, args, [&](const engine::MethodResponse& r) { got = r; });
    testutil::waitUntil([&] { return got.has_value(); });
    return got.value_or(engine::MethodResponse::error("TIMEOUT", std::string("no reply")));
  }

  Value quickMeta(const QString& path) {
    auto r = call(mediaInfoApp, "getQuickMeta", ValueMap{{"path", path.toStdString()}});
    EXPECT_TRUE(r.isSuccess());
    return r.result;
  }

  Value thumbnail(const Value& args) {
    auto r = call(thumbnailApp, "getThumbnail", args);
    EXPECT_TRUE(r.isSuccess());
    return r.result;
  }

  static QImage png(const Value& reply) {
    const auto* bytes = reply.getIf<engine::Bytes>();
    if (!bytes) return {};
    return QImage::fromData(QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())), "png");
  }
};

std::optional<int64_t> integer(const Value& map, const char* key) {
  const Value* v = map.find(key);
  return v ? v->asInteger() : std::nullopt;
}

}  // namespace

TEST_F(MediaChannelsFixture, QuickMetaSwapsSidesForOrientationsFiveToEight) {
  struct Case {
    int orientation;
    int width, height;
  } cases[] = {{1, 400, 300}, {3, 400, 300}, {5, 300, 400}, {6, 300, 400}, {8, 300, 400}, {0, 400, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    const QString path = file("o.jpg");
    ASSERT_TRUE(phototest::writeJpeg(path, {.width = 400, .height = 300, .orientation = c.orientation}));
    const Value reply = quickMeta(path);
    ASSERT_TRUE(reply.is<ValueMap>());
    // Sizes travel as 32-bit integers.
    EXPECT_TRUE(reply.find("width")->is<int32_t>());
    EXPECT_EQ(integer(reply, "width"), c.width);
    EXPECT_EQ(integer(reply, "height"), c.height);
    EXPECT_EQ(reply.find("capturedAtMillis"), nullptr);
  }
}

TEST_F(MediaChannelsFixture, QuickMetaCaptureTimeIsLocalTime) {
  struct Case {
    std::optional<std::string> original, dateTime;
    std::optional<int64_t> millis;
  } cases[] = {
      {"2021:07:04 10:20:30", std::nullopt, phototest::localMillis(2021, 7, 4, 10, 20, 30)},
      // DateTime is the fallback when DateTimeOriginal is missing.
      {std::nullopt, "2019:01:02 03:04:05", phototest::localMillis(2019, 1, 2, 3, 4, 5)},
      {"2021:07:04 10:20:30", "2019:01:02 03:04:05", phototest::localMillis(2021, 7, 4, 10, 20, 30)},
      {"    :  :     :  :  ", std::nullopt, std::nullopt},  // blank
      {"2021:07:04 10:20", std::nullopt, std::nullopt},     // short
      {"0000:00:00 00:00:00", std::nullopt, std::nullopt},
      {"2021:13:04 10:20:30", std::nullopt, std::nullopt},  // no 13th month
      {"1969:12:31 10:00:00", std::nullopt, std::nullopt},
      {"abcd:07:04 10:20:30", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.original.value_or("-") + " / " + c.dateTime.value_or("-"));
    const QString path = file("d.jpg");
    ASSERT_TRUE(phototest::writeJpeg(path, {.dateTimeOriginal = c.original, .dateTime = c.dateTime}));
    const Value reply = quickMeta(path);
    ASSERT_TRUE(reply.is<ValueMap>());
    EXPECT_EQ(integer(reply, "width"), 64);
    const Value* millis = reply.find("capturedAtMillis");
    if (!c.millis) {
      EXPECT_EQ(millis, nullptr);
    } else {
      ASSERT_NE(millis, nullptr);
      EXPECT_TRUE(millis->is<int64_t>());  // always the 64-bit kind
      EXPECT_EQ(millis->asInteger(), c.millis);
    }
  }
}

TEST(ExifDateTimeMillis, FixedPositionFields) {
  testutil::ScopedEnv utc("TZ", "UTC");
  tzset();
  EXPECT_EQ(host::exifDateTimeMillis("2021:07:04 10:20:30"), 1625394030000);
  // The fields are read at their positions like atoi: blanks and a sign before
  // the digits are fine, anything after them is ignored.
  EXPECT_EQ(host::exifDateTimeMillis("2021: 7: 4 10:20:30"), 1625394030000);
  EXPECT_EQ(host::exifDateTimeMillis("2021:07:04T10:20:30.123"), 1625394030000);
  EXPECT_EQ(host::exifDateTimeMillis("2021:07:04 10:20:3x"), 1625394030000 - 30000 + 3000);
  EXPECT_EQ(host::exifDateTimeMillis("1970:01:01 00:00:00"), std::nullopt);
  EXPECT_EQ(host::exifDateTimeMillis("2021:02:30 10:20:30"), std::nullopt);
  EXPECT_EQ(host::exifDateTimeMillis("2021:07:04 24:00:00"), std::nullopt);
  EXPECT_EQ(host::exifDateTimeMillis(""), std::nullopt);
}

TEST_F(MediaChannelsFixture, QuickMetaOfOtherFormatsAndBadFiles) {
  const QString pngPath = file("p.png");
  ASSERT_TRUE(phototest::writePng(pngPath, 30, 50));
  const Value pngReply = quickMeta(pngPath);
  ASSERT_TRUE(pngReply.is<ValueMap>());
  EXPECT_EQ(integer(pngReply, "width"), 30);
  EXPECT_EQ(integer(pngReply, "height"), 50);
  EXPECT_EQ(pngReply.find("capturedAtMillis"), nullptr);

  const QString jpg = file("whole.jpg");
  ASSERT_TRUE(phototest::writeJpeg(jpg, {.width = 400, .height = 300, .orientation = 6,
                                         .dateTimeOriginal = "2021:07:04 10:20:30"}));
  QFile whole(jpg);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  // Cut inside the metadata, before the frame header that holds the size.
  ASSERT_TRUE(phototest::writeText(file("cut.jpg"), bytes.left(60)));
  ASSERT_TRUE(phototest::writeText(file("text.jpg"), "not a picture at all"));
  QByteArray garbage = bytes;
  for (qsizetype i = 2; i < garbage.size(); ++i) garbage[i] = char(i * 31);
  ASSERT_TRUE(phototest::writeText(file("garbage.jpg"), garbage));

  for (const char* name : {"missing.jpg", "cut.jpg", "text.jpg", "garbage.jpg"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(quickMeta(file(name)).isNull());
  }
  // A directory, an empty path and arguments of the wrong shape.
  EXPECT_TRUE(quickMeta(dir.path()).isNull());
  EXPECT_TRUE(call(mediaInfoApp, "getQuickMeta", ValueMap{{"path", ""}}).result.isNull());
  EXPECT_TRUE(call(mediaInfoApp, "getQuickMeta", ValueMap{{"path", 5}}).result.isNull());
  EXPECT_TRUE(call(mediaInfoApp, "getQuickMeta", Value(jpg.toStdString())).result.isNull());
  EXPECT_TRUE(call(mediaInfoApp, "getQuickMeta", Value()).isSuccess());
}

TEST_F(MediaChannelsFixture, ThumbnailArguments) {
  const QString path = file("t.jpg");
  ASSERT_TRUE(phototest::writeJpeg(path, {.width = 1000, .height = 800}));
  const std::string p = path.toStdString();
  struct Case {
    const char* what;
    Value args;
    std::optional<QSize> size;  // nullopt: a null reply
  } cases[] = {
      {"plain", ValueMap{{"path", p}, {"width", 100}, {"height", 80}, {"scale", 1.0}}, QSize(100, 80)},
      {"scale 1.5", ValueMap{{"path", p}, {"width", 100}, {"height", 80}, {"scale", 1.5}}, QSize(150, 120)},
      {"integer scale", ValueMap{{"path", p}, {"width", 100}, {"height", 80}, {"scale", 2}}, QSize(200, 160)},
      {"scale 0", ValueMap{{"path", p}, {"width", 100}, {"height", 80}, {"scale", 0.0}}, QSize(100, 80)},
      {"negative scale", ValueMap{{"path", p}, {"width", 100}, {"height", 80}, {"scale", -2.0}}, QSize(100, 80)},
      {"scale missing", ValueMap{{"path", p}, {"width", 100}, {"height", 80}}, QSize(100, 80)},
      {"scale as text", ValueMap{{"path", p}, {"width", 100}, {"height", 80}, {"scale", "2"}}, QSize(100, 80)},
      // The box is 5 x 5 (4.5 rounds half away from zero); 1000 x 800 fits it as 5 x 4.
      {"rounded", ValueMap{{"path", p}, {"width", 3}, {"height", 3}, {"scale", 1.5}}, QSize(5, 4)},
      {"width 0", ValueMap{{"path", p}, {"width", 0}, {"height", 80}}, std::nullopt},
      {"negative height", ValueMap{{"path", p}, {"width", 100}, {"height", -1}}, std::nullopt},
      {"real width", ValueMap{{"path", p}, {"width", 100.0}, {"height", 80}}, std::nullopt},
      {"64-bit width", ValueMap{{"path", p}, {"width", int64_t(1) << 40}, {"height", 80}}, std::nullopt},
      {"missing path", ValueMap{{"width", 100}, {"height", 80}}, std::nullopt},
      {"empty path", ValueMap{{"path", ""}, {"width", 100}, {"height", 80}}, std::nullopt},
      {"missing file", ValueMap{{"path", file("none.jpg").toStdString()}, {"width", 100}, {"height", 80}}, std::nullopt},
      {"not a map", Value(p), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Value reply = thumbnail(c.args);
    if (!c.size) {
      EXPECT_TRUE(reply.isNull());
      continue;
    }
    const QImage image = png(reply);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), *c.size);
    EXPECT_TRUE(image.hasAlphaChannel());
  }
}

TEST_F(MediaChannelsFixture, ThumbnailIsUprightAndNeverEnlarged) {
  // Orientation 6 turns the stored picture a quarter clockwise: 400 x 300 stored
  // is 300 x 400 upright, and the red stored top-left lands at the top right.
  const QString turned = file("turned.jpg");
  ASSERT_TRUE(phototest::writeJpeg(turned, {.width = 400, .height = 300, .orientation = 6}));
  const QImage upright = png(thumbnail(ValueMap{{"path", turned.toStdString()}, {"width", 150}, {"height", 200}}));
  ASSERT_EQ(upright.size(), QSize(150, 200));
  EXPECT_GT(upright.pixelColor(140, 10).red(), 200);
  EXPECT_GT(upright.pixelColor(10, 10).blue(), 200);

  const QString small = file("small.png");
  ASSERT_TRUE(phototest::writePng(small, 40, 30));
  const QImage same = png(thumbnail(ValueMap{{"path", small.toStdString()}, {"width", 512}, {"height", 512}}));
  EXPECT_EQ(same.size(), QSize(40, 30));
}

TEST_F(MediaChannelsFixture, ThumbnailsKeepAPhotosHalfClearPartsHalfClear) {
  // Laid on white as the cell lays them, whatever kind of file; the host
  // reads no HEIF, whose thumbnail the cell does without.
  for (const clearpics::Kind& kind : clearpics::writeKinds(dir.path())) {
    const QImage thumb =
        png(thumbnail(ValueMap{{"path", kind.path.toStdString()}, {"width", 300}, {"height", 400}}));
    if (kind.path.endsWith(QLatin1String(".heic"))) continue;
    ASSERT_EQ(thumb.size(), QSize(300, 400)) << kind.name;
    QImage onWhite(thumb.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter(&onWhite).drawImage(0, 0, thumb);
    EXPECT_EQ(clearpics::lookAt(onWhite, onWhite.rect(), kind), "");
  }
}

// Small files whose headers claim huge pictures would take gigabytes to
// reduce: beyond the pixel limit, or beyond the decode budget the
// application's decoder keeps (a progressive JPEG holds every coefficient at
// any scale; a PNG decodes whole). They have no thumbnail, as a file that
// cannot be read.
TEST_F(MediaChannelsFixture, NoThumbnailOfAPictureBeyondThePixelLimitOrTheMemoryBudget) {
  const auto progressiveClaim = [](const QString& path, int side) {
    return phototest::writeJpeg(path, {.width = 320, .height = 240, .progressive = true}) &&
           phototest::claimJpegSize(path, side, side);
  };
  const std::pair<const char*, std::function<bool(const QString&)>> cases[] = {
      {"huge.jpg", [&](const QString& p) { return progressiveClaim(p, 30000); }},
      {"big.jpg", [&](const QString& p) { return progressiveClaim(p, 16000); }},
      {"big.png", [](const QString& p) { return hostile::writeInflatingPng(p, 16000, 16000); }},
  };
  for (const auto& [name, write] : cases) {
    SCOPED_TRACE(name);
    const QString path = file(name);
    ASSERT_TRUE(write(path));
    EXPECT_TRUE(thumbnail(ValueMap{{"path", path.toStdString()}, {"width", 256}, {"height", 256}}).isNull());
  }
}

// A picture stored without compression whose file ends before its pixels is
// damaged: it has no thumbnail and no upright read, rather than a picture
// black where its pixels are missing.
TEST_F(MediaChannelsFixture, NoThumbnailOrUprightReadOfAPictureWhoseFileEndsBeforeItsPixels) {
  for (const hostile::ShortOfPixels& kind : hostile::kShortOfPixels) {
    SCOPED_TRACE(kind.kind);
    // Within one decode's budget, which the host keeps to.
    const hostile::ShortOfPixels picture{kind.kind, 3000, 2000};
    const QString path = dir.filePath(QStringLiteral("short.") + QLatin1String(kind.kind));
    ASSERT_TRUE(hostile::writeShortOfPixels(path, picture));
    EXPECT_TRUE(thumbnail(ValueMap{{"path", path.toStdString()}, {"width", 256}, {"height", 256}}).isNull());
    host::UprightPicture upright(path.toStdString());
    EXPECT_EQ(upright.size(), QSize(3000, 2000));
    EXPECT_TRUE(upright.read().isNull());
    EXPECT_EQ(upright.errorString(), "damaged picture: its file ends before its pixels");
  }
  // Damaged too when its decode would not fit: a 1054-byte BMP claiming 16000 x 16000 at 24 bits.
  const QString huge = dir.filePath(QStringLiteral("huge-short.bmp"));
  ASSERT_TRUE(hostile::writeShortOfPixels(huge, hostile::kShortOfPixels[0]));
  host::UprightPicture upright(huge.toStdString());
  EXPECT_TRUE(upright.read().isNull());
  EXPECT_EQ(upright.errorString(), "damaged picture: its file ends before its pixels");
}

// The host decodes in the room the application's decodes share: while the
// application's large decode holds all of it, the host's thumbnails and
// upright reads wait, and they run once it is let go.
TEST_F(MediaChannelsFixture, ThumbnailsAndUprightReadsWaitWhileTheApplicationsDecodesFillTheRoom) {
  const QString path = file("photo.jpg");
  ASSERT_TRUE(phototest::writeJpeg(path, {.width = 640, .height = 480}));
  std::optional<pictures::RoomHold> application(std::in_place, pictures::kRoomBytes);

  std::optional<engine::MethodResponse> thumbnailed;
  thumbnailApp.invokeMethod("getThumbnail", ValueMap{{"path", path.toStdString()}, {"width", 256}, {"height", 256}},
                            [&](const engine::MethodResponse& r) { thumbnailed = r; });
  QFuture<QImage> upright = QtConcurrent::run([path] { return host::UprightPicture(path.toStdString()).read(); });
  // Nothing may come while the room is full, however long that takes.
  testutil::waitUntil([] { return false; }, 300);
  EXPECT_FALSE(thumbnailed.has_value());
  EXPECT_FALSE(upright.isFinished());

  application.reset();
  ASSERT_TRUE(testutil::waitUntil([&] { return thumbnailed.has_value() && upright.isFinished(); }));
  EXPECT_EQ(png(thumbnailed->result).size(), QSize(256, 192));
  EXPECT_EQ(upright.result().size(), QSize(640, 480));
}

TEST_F(MediaChannelsFixture, OtherMethodsAreNotImplemented) {
  EXPECT_EQ(call(thumbnailApp, "getQuickMeta", ValueMap{}).kind, engine::MethodResponse::Kind::NotImplemented);
  EXPECT_EQ(call(mediaInfoApp, "getThumbnail", ValueMap{}).kind, engine::MethodResponse::Kind::NotImplemented);
}

TEST_F(MediaChannelsFixture, ManyCallsAtOnceAreAllAnswered) {
  const QString path = file("many.jpg");
  ASSERT_TRUE(phototest::writeJpeg(path, {.width = 640, .height = 480, .dateTimeOriginal = "2022:02:02 02:02:02"}));
  int answered = 0;
  for (int i = 0; i < 40; ++i) {
    mediaInfoApp.invokeMethod("getQuickMeta", ValueMap{{"path", path.toStdString()}},
                              [&](const engine::MethodResponse& r) {
                                if (r.isSuccess() && integer(r.result, "width") == 640) ++answered;
                              });
  }
  EXPECT_TRUE(testutil::waitUntil([&] { return answered == 40; }));
}

TEST_F(MediaChannelsFixture, PicturesTaggedWithAColourProfileAreBakedAndThumbnailedInSrgb) {
  const std::vector<testutil::TaggedPicture> pictures = testutil::writeTaggedPictures(dir.path().toStdString());
  ASSERT_FALSE(pictures.empty());
  for (const testutil::TaggedPicture& picture : pictures) {
    if (picture.heif) continue;  // the application reads HEIF, the host never does
    SCOPED_TRACE(picture.name);
    const QImage thumbnailed =
        png(thumbnail(ValueMap{{"path", picture.file}, {"width", 32}, {"height", 32}}));
    host::UprightPicture upright(picture.file);
    const std::pair<const char*, QImage> reads[] = {
        {"thumbnail", thumbnailed}, {"whole", upright.read()}, {"reduced", upright.read(QSize(32, 24))}};
    for (const auto& [how, image] : reads) {
      ASSERT_FALSE(image.isNull()) << how;
      const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
      EXPECT_NEAR(c.red(), picture.expected[0], 4) << how;
      EXPECT_NEAR(c.green(), picture.expected[1], 4) << how;
      EXPECT_NEAR(c.blue(), picture.expected[2], 4) << how;
    }
  }
}
