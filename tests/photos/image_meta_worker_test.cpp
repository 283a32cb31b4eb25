// One metadata job on real files: size after orientation, thumbnail, capture time.
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <QTimeZone>

#include "app/core/services/image_meta_worker.h"
#include "tests/photos/photo_test_pictures.h"
#include "tests/support/clear_pictures.h"

namespace {

// Runs the metadata job directly, without the pool, on files written into a temporary folder, and
// checks the reply map it returns. Requests are built by adding the path to a map of options, so a
// test names just the options it cares about and leaves the rest to the job's defaults. The
// capture time tests give the file a known modification time first, which makes the fallback from
// EXIF to file time visible. The date parser is also tested alone, on texts.
QVariantMap job(const QString& path, QVariantMap extra = {}) {
  extra.insert(QStringLiteral("path"), path);
  return extra;
}

// The half second matters: the expected values are compared in milliseconds, so a file time cut to
// whole seconds would fail.
const QDateTime kFileTime(QDate(2020, 5, 6), QTime(7, 8, 9, 500), Qt::LocalTime);

}  // namespace

TEST(ImageMetaWorker, ReplyAlwaysHasTheFourKeys) {
  QTemporaryDir dir;
  const QVariantMap missing = imageMetaWorkerFromPath(job(dir.filePath("none.jpg")));
  // QVariantMap keeps its keys sorted, so this list is alphabetical. A value that could not be
  // found stays in the map as an invalid QVariant, while the sizes become 0.
  EXPECT_EQ(missing.keys(), (QStringList{"capturedAtMillis", "height", "thumbBytes", "width"}));
  EXPECT_EQ(missing.value("width").toInt(), 0);
  EXPECT_EQ(missing.value("height").toInt(), 0);
  EXPECT_FALSE(missing.value("thumbBytes").isValid());
  EXPECT_FALSE(missing.value("capturedAtMillis").isValid());

  const QString text = dir.filePath("text.jpg");
  ASSERT_TRUE(phototest::writeText(text, "not a picture"));
  ASSERT_TRUE(phototest::setModified(text, kFileTime));
  // Failing to decode the picture does not end the job: the size is 0 and there is no thumbnail,
  // but the file time is still reported.
  const QVariantMap undecodable = imageMetaWorkerFromPath(job(text));
  EXPECT_EQ(undecodable.value("width").toInt(), 0);
  EXPECT_FALSE(undecodable.value("thumbBytes").isValid());
  EXPECT_EQ(undecodable.value("capturedAtMillis").toLongLong(), kFileTime.toMSecsSinceEpoch());

  EXPECT_FALSE(imageMetaWorkerFromPath({}).value("capturedAtMillis").isValid());
}

TEST(ImageMetaWorker, OrientedSizeAndThumbnail) {
  QTemporaryDir dir;
  const QString turned = dir.filePath("turned.jpg");
  // EXIF orientation 6 means a quarter turn for display, so 4000x3000 is reported as 3000x4000.
  // With a long edge of 1024 the thumbnail becomes 3000 * 1024 / 4000 = 768 wide.
  ASSERT_TRUE(phototest::writeJpeg(turned, {.width = 4000, .height = 3000, .orientation = 6, .quality = 70}));
  const QVariantMap r = imageMetaWorkerFromPath(job(turned, {{"thumb", true}, {"longEdge", 1024}}));
  EXPECT_EQ(r.value("width").toInt(), 3000);
  EXPECT_EQ(r.value("height").toInt(), 4000);
  const QImage thumb = QImage::fromData(r.value("thumbBytes").toByteArray(), "jpeg");
  EXPECT_EQ(thumb.size(), QSize(768, 1024));
  // Upright: the stored top-left (red) is now at the top right.
  EXPECT_GT(thumb.pixelColor(760, 10).red(), 180);

  const QString small = dir.filePath("small.jpg");
  ASSERT_TRUE(phototest::writeJpeg(small, {.width = 800, .height = 600}));
  // A quality beyond the JPEG range must still give a readable thumbnail, and a picture of 800x600
  // keeps its size instead of being enlarged.
  const QVariantMap s = imageMetaWorkerFromPath(job(small, {{"quality", 500}}));  // thumb by default
  EXPECT_EQ(QImage::fromData(s.value("thumbBytes").toByteArray(), "jpeg").size(), QSize(800, 600));

  const QVariantMap none = imageMetaWorkerFromPath(job(small, {{"thumb", false}}));
  EXPECT_EQ(none.value("width").toInt(), 800);
  EXPECT_FALSE(none.value("thumbBytes").isValid());
}

TEST(ImageMetaWorker, ThumbnailsLayEveryKindOfClearPartOntoWhite) {
  QTemporaryDir dir;
  const std::vector<clearpics::Kind> kinds = clearpics::writeKinds(dir.path());
  ASSERT_FALSE(kinds.empty());
  for (const clearpics::Kind& kind : kinds) {
    const QImage thumb = QImage::fromData(imageMetaWorkerFromPath(job(kind.path)).value("thumbBytes").toByteArray());
    ASSERT_FALSE(thumb.isNull()) << kind.name;
    EXPECT_EQ(clearpics::lookAt(thumb, thumb.rect(), kind), "");
  }
}

TEST(ImageMetaWorker, CaptureTime) {
  QTemporaryDir dir;
  // An absent optional leaves that tag out of the written file. DateTimeOriginal wins over
  // DateTime, and the file time is the last resort, also when the tag holds just blanks and colons
  // or skipExif is set.
  struct Case {
    const char* what;
    std::optional<std::string> original, dateTime;
    bool skipExif;
    qint64 expected;
  } cases[] = {
      {"original", "2023:07:14 18:05:09", "2001:01:01 01:01:01", false, phototest::localMillis(2023, 7, 14, 18, 5, 9)},
      {"fraction dropped", "2023:07:14 18:05:09.25", std::nullopt, false,
       phototest::localMillis(2023, 7, 14, 18, 5, 9)},
      {"DateTime fallback", std::nullopt, "2001:02:03 04:05:06", false, phototest::localMillis(2001, 2, 3, 4, 5, 6)},
      {"blanks and colons", "    :  :     :  :  ", std::nullopt, false, kFileTime.toMSecsSinceEpoch()},
      {"no date", std::nullopt, std::nullopt, false, kFileTime.toMSecsSinceEpoch()},
      {"skipExif", "2023:07:14 18:05:09", std::nullopt, true, kFileTime.toMSecsSinceEpoch()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.filePath("d.jpg");
    // The same file is rewritten for each case, so the modification time has to be set after the
    // write, which would otherwise replace it.
    ASSERT_TRUE(phototest::writeJpeg(path, {.dateTimeOriginal = c.original, .dateTime = c.dateTime}));
    ASSERT_TRUE(phototest::setModified(path, kFileTime));
    const QVariantMap r = imageMetaWorkerFromPath(job(path, {{"thumb", false}, {"skipExif", c.skipExif}}));
    EXPECT_EQ(r.value("capturedAtMillis").toLongLong(), c.expected);
    EXPECT_EQ(r.value("width").toInt(), 64);
  }
}

TEST(ImageMetaWorker, CaptureDateTexts) {
  const QDateTime local(QDate(2023, 7, 14), QTime(18, 5, 9), Qt::LocalTime);
  // Texts without a zone are read as local time, and fractions are dropped. An offset is applied:
  // 18:05:09+02:00 is 16:05:09 UTC. A date alone means local midnight when written with dashes but
  // is refused with colons, and 30 February is refused rather than moved into March.
  struct Case {
    const char* text;
    std::optional<QDateTime> expected;
  } cases[] = {
      {"2023:07:14 18:05:09", local},
      {"  2023:07:14 18:05:09  ", local},
      {"2023:07:14 18:05:09.999", local},
      {"2023-07-14 18:05:09", local},
      {"2023-07-14T18:05:09", local},
      {"20230714T180509", local},
      {"2023-07-14T18:05:09Z", QDateTime(QDate(2023, 7, 14), QTime(18, 5, 9), QTimeZone::utc())},
      {"2023-07-14T18:05:09+02:00", QDateTime(QDate(2023, 7, 14), QTime(16, 5, 9), QTimeZone::utc())},
      {"2023-07-14", QDateTime(QDate(2023, 7, 14), QTime(0, 0), Qt::LocalTime)},
      {"2023:02:30 10:00:00", std::nullopt},
      {"2023:07:14", std::nullopt},
      {"    :  :     :  :  ", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = parseCaptureDateText(QString::fromLatin1(c.text));
    // Has to stop the test on a mismatch, because the comparison below reads the expected value
    // whenever a date was parsed.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(got->toMSecsSinceEpoch(), c.expected->toMSecsSinceEpoch());
    }
  }
}
