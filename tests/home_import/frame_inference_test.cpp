// Recognising frame pictures: transparency, content bounds and the frame kind.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "app/core/services/file_work_pool.h"
#include "app/features/home/frame_inference.h"
#include "tests/core/core_test_util.h"

namespace {

struct FrameInferenceTest : ::testing::Test {
  coretest::CleanState clean;
  QTemporaryDir dir;

  // A transparent picture with an opaque rectangle `content` (none: fully transparent).
  QString picture(const QString& name, QSize size, std::optional<QRect> content = std::nullopt,
                  const char* format = "png") {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (content) {
      QPainter p(&image);
      p.fillRect(*content, QColor(200, 30, 30));
    }
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
  }
  QString opaque(const QString& name, QSize size, const char* format = "png") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(20, 90, 160));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, format));
    return path;
  }
  QString corrupt(const QString& name) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x89PNG\r\n\x1a\n not really");
    return path;
  }

  // Each answered within the limit.
  bool transparent(const QString& path) {
    return coretest::await(frame_inference::isPngWithTransparency(pool, path)).value();
  }
  FrameInference infer(const QString& path) {
    return coretest::await(frame_inference::inferFrameTypeForPng(pool, path, QFileInfo(path).fileName())).value();
  }
  std::optional<ContentBounds> bounds(const QString& path) {
    return coretest::await(frame_inference::computeContentBounds(pool, path)).value();
  }

  FileWorkPool pool{FileWorkLane::DropLooks, FileWorkPool::kDefaultLimit};
};

constexpr auto Portrait = InferredFrameType::Portrait;
constexpr auto Landscape = InferredFrameType::Landscape;
constexpr auto Polaroid = InferredFrameType::Polaroid;

}  // namespace

TEST_F(FrameInferenceTest, KindByNameThenProportionsThenVisibleContent) {
  // Every picture is wide, so only the name can make it otherwise.
  const QSize wide(1200, 800);
  struct Case {
    QString path;
    FrameInference expected;
  };
  const Case cases[] = {
      {picture("Gold_Portrait_Frame.png", wide, QRect(0, 0, 1200, 800)), {Portrait, false}},
      {picture("island.png", QSize(1000, 1000)), {Landscape, false}},  // "land"
      {picture("polaroid_landscape.png", wide), {Polaroid, false}},    // polaroid words first
      {picture("VERTICAL.png", wide), {Portrait, false}},
      {picture("מסגרת אורך.png", wide), {Portrait, false}},           // the Hebrew word
      {picture("gold.png", wide), {Landscape, false}},                 // by proportions, pixels unread
      {picture("tall.png", QSize(800, 1200)), {Portrait, false}},
      // Close to square: the visible content decides.
      {picture("sq_content_tall.png", QSize(1000, 1050), QRect(200, 75, 600, 900)), {Portrait, false}},
      {picture("sq_content_wide.png", QSize(1000, 1000), QRect(50, 300, 900, 400)), {Landscape, false}},
      // A difference of exactly 0.08 still counts as square, for picture and content.
      {opaque("edge.png", QSize(1080, 1000)), {Portrait, true}},
      {picture("empty.png", QSize(1000, 1000)), {Portrait, true}},  // no content at all
      {corrupt("damaged.png"), {Portrait, true}},
      {dir.filePath("missing.png"), {Portrait, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const FrameInference got = infer(c.path);
    EXPECT_EQ(got.type, c.expected.type);
    EXPECT_EQ(got.ambiguous, c.expected.ambiguous);
  }
}

TEST_F(FrameInferenceTest, TransparencyIsJudgedOnSampledPixels) {
  EXPECT_FALSE(transparent(opaque("photo.jpg", QSize(300, 200), "jpg")));
  EXPECT_FALSE(transparent(opaque("rgb.png", QSize(300, 200))));
  EXPECT_TRUE(transparent(picture("frame.png", QSize(300, 200), QRect(20, 20, 260, 160))));
  EXPECT_FALSE(transparent(corrupt("damaged.png")));
  EXPECT_FALSE(transparent(dir.filePath("missing.png")));
  // A pipe is not opened: nobody may ever write to it.
  const QString pipe = dir.filePath("pipe.png");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  EXPECT_FALSE(transparent(pipe));
  EXPECT_EQ(infer(pipe), (FrameInference{Portrait, true}));

  // 300 x 300 = 90,000 pixels: every second pixel in reading order is sampled.
  auto withHole = [&](const QString& name, int k) {
    QImage image(300, 300, QImage::Format_ARGB32);
    image.fill(QColor(10, 10, 10));
    image.setPixelColor(k % 300, k / 300, QColor(10, 10, 10, 254));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "png"));
    return path;
  };
  EXPECT_FALSE(transparent(withHole("between.png", 1)));  // between two samples
  EXPECT_TRUE(transparent(withHole("sampled.png", 600)));
  EXPECT_TRUE(transparent(withHole("last.png", 89998)));
}

TEST_F(FrameInferenceTest, ContentBoundsAreTheSampledExtentOfVisiblePixels) {
  // 1000 x 1050: columns every 5, rows every 6 are looked at.
  EXPECT_EQ(bounds(picture("content.png", QSize(1000, 1050), QRect(200, 75, 600, 900))),
            (ContentBounds{200, 78, 795, 972}));
  EXPECT_EQ(bounds(opaque("whole.png", QSize(10, 4))), (ContentBounds{0, 0, 9, 3}));

  // Alpha 10 is not visible, 11 is.
  QImage faint(50, 50, QImage::Format_ARGB32);
  faint.fill(QColor(0, 0, 0, 10));
  faint.setPixelColor(20, 30, QColor(0, 0, 0, 11));
  ASSERT_TRUE(faint.save(dir.filePath("faint.png")));
  EXPECT_EQ(bounds(dir.filePath("faint.png")), (ContentBounds{20, 30, 20, 30}));

  EXPECT_FALSE(bounds(picture("empty.png", QSize(1000, 1000))).has_value());
  EXPECT_FALSE(bounds(corrupt("damaged.png")).has_value());
}
