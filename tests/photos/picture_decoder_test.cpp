// The application's picture decoder: every format a drop accepts, upright,
// reduced on request, and large photos.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <vector>

#include "app/core/services/image_meta_worker.h"
#include "app/core/services/picture_decoder.h"
#include "tests/photos/photo_test_pictures.h"
#include "tests/support/flat_pictures.h"
#include "tests/support/held_file_reads.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/png_bytes.h"
#include "tests/support/tagged_pictures.h"
#include "tests/support/test_util.h"

namespace {

bool redAt(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return c.red() > 180 && c.blue() < 80;
}

}  // namespace

TEST(PictureDecoder, EveryAcceptedFormatDecodes) {
  QTemporaryDir dir;
  const QString png = dir.filePath("a.png");
  ASSERT_TRUE(phototest::writePng(png, 40, 30));
  const QImage source(png);
  ASSERT_TRUE(phototest::writeGif(dir.filePath("a.gif"), 40, 30));
  for (const char* format : {"png", "bmp", "gif", "webp", "tiff"}) {
    SCOPED_TRACE(format);
    const QString path = dir.filePath(QStringLiteral("a.") + QString::fromLatin1(format));
    if (!QFile::exists(path)) {
      ASSERT_TRUE(QImageWriter(path, format).write(source));
    }
    const auto info = PictureDecoder::readInfo(path);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->size, QSize(40, 30));
    EXPECT_EQ(info->format, QByteArray(format));
    const QImage image = PictureDecoder::decode(path);
    EXPECT_EQ(image.size(), QSize(40, 30));
    EXPECT_TRUE(redAt(image, 2, 2));
  }

  const QString heic = dir.filePath("a.heic");
  ASSERT_TRUE(phototest::writeHeic(heic, 64, 48));
  const auto info = PictureDecoder::readInfo(heic);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->size, QSize(64, 48));
  EXPECT_EQ(info->format, "heif");
  const QImage image = PictureDecoder::decode(heic);
  ASSERT_EQ(image.size(), QSize(64, 48));
  EXPECT_TRUE(redAt(image, 4, 4));
  EXPECT_FALSE(redAt(image, 60, 44));
  // From memory, reduced.
  QFile f(heic);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(PictureDecoder::decode(f.readAll(), {.scaledSize = QSize(32, 24)}).size(), QSize(32, 24));
}

TEST(PictureDecoder, JpegIsTurnedUprightAlsoWhenReduced) {
  QTemporaryDir dir;
  const QString path = dir.filePath("turned.jpg");
  // Orientation 8 turns a quarter counter-clockwise: the stored top-left goes to the bottom-left.
  ASSERT_TRUE(phototest::writeJpeg(path, {.width = 400, .height = 300, .orientation = 8}));
  const auto info = PictureDecoder::readInfo(path);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->size, QSize(300, 400));
  EXPECT_EQ(info->storedSize, QSize(400, 300));
  const QImage whole = PictureDecoder::decode(path);
  ASSERT_EQ(whole.size(), QSize(300, 400));
  EXPECT_TRUE(redAt(whole, 10, 390));
  const QImage small = PictureDecoder::decode(path, {.scaledSize = QSize(75, 100)});
  ASSERT_EQ(small.size(), QSize(75, 100));
  EXPECT_TRUE(redAt(small, 3, 97));
}

TEST(PictureDecoder, DamagedAndMissingFiles) {
  QTemporaryDir dir;
  const QString text = dir.filePath("text.jpg");
  ASSERT_TRUE(phototest::writeText(text, "hello"));
  QString why;
  EXPECT_TRUE(PictureDecoder::decode(text, {}, &why).isNull());
  EXPECT_FALSE(why.isEmpty());
  EXPECT_FALSE(PictureDecoder::readInfo(text).has_value());
  EXPECT_TRUE(PictureDecoder::decode(dir.filePath("none.jpg")).isNull());
  EXPECT_FALSE(PictureDecoder::readInfo(dir.filePath("none.jpg")).has_value());
  // A HEIF header without anything behind it.
  const QString heic = dir.filePath("cut.heic");
  ASSERT_TRUE(phototest::writeHeic(heic, 64, 48));
  QFile f(heic);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray cut = f.readAll().left(40);
  EXPECT_TRUE(PictureDecoder::decode(cut).isNull());
  EXPECT_FALSE(PictureDecoder::readInfo(cut).has_value());
}

TEST(PictureDecoder, FiftyMegapixelPhoto) {
  QTemporaryDir dir;
  const QString path = dir.filePath("big.jpg");
  ASSERT_TRUE(phototest::writeJpeg(path, {.width = 8700, .height = 5800, .orientation = 6, .quality = 60}));
  const auto info = PictureDecoder::readInfo(path);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->size, QSize(5800, 8700));
  const QImage whole = PictureDecoder::decode(path);
  EXPECT_EQ(whole.size(), QSize(5800, 8700));
  EXPECT_EQ(PictureDecoder::decode(path, {.scaledSize = QSize(1000, 1500)}).size(), QSize(1000, 1500));
}

// A HEIF's small pictures come from one decode of it; a file replaced
// under the same name is decoded anew, never shown as the one before.
TEST(PictureDecoder, AHeifIsDecodedOnceForItsSmallPicturesUntilItsFileChanges) {
  QTemporaryDir dir;
  const QString path = dir.filePath("phone.heic");
  const auto filled = [](QColor colour) {
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
  };
  ASSERT_TRUE(phototest::writeHeic(path, filled(QColor(200, 30, 30))));
  const qint64 before = PictureDecoder::decodeCount();
  const QImage probe = PictureDecoder::decode(path, {.scaledSize = QSize(64, 48)});
  const QImage cell = PictureDecoder::decode(path, {.scaledSize = QSize(320, 240)});
  EXPECT_EQ(PictureDecoder::decodeCount() - before, 1);
  EXPECT_EQ(cell.size(), QSize(320, 240));
  EXPECT_GT(qRed(probe.pixel(32, 24)), 150);

  ASSERT_TRUE(phototest::writeHeic(path, filled(QColor(30, 30, 200))));
  const QImage replaced = PictureDecoder::decode(path, {.scaledSize = QSize(64, 48)});
  EXPECT_EQ(PictureDecoder::decodeCount() - before, 2);
  EXPECT_GT(qBlue(replaced.pixel(32, 24)), 150);
}

// The framed cell asks for a picture at its height, whatever the width that
// gives. A 55-byte BMP (found by fuzzing) says 10,807,050 x 6 pixels: at a
// cell height of 128 that is 230 million pixels wide, which Qt tried to scale
// to for seconds and gigabytes before failing. Such sizes are refused at once.
TEST(PictureDecoder, RequestedSizeBeyondThePixelLimitIsRefused) {
  const QByteArray thinBmp(
      "\x42\x4d\xf6\x00\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x28\x00\x00\x00\x0a\xe7\xa4\x00\x06\x00"
      "\x00\x00\x01\x00\x18\x00\x00\x00\x00\x00\xc0\x00\x00\x01\x00\x00\xff\x00\x00\xff\x00\x20\xff\x00"
      "\x00\xff\x00\x00\xff\x00\x00",
      55);
  const auto info = PictureDecoder::readInfo(thinBmp);
  ASSERT_TRUE(info.has_value());
  ASSERT_EQ(info->size, QSize(10807050, 6));
  const QSize cell(int(std::lround(128.0 * info->size.width() / info->size.height())), 128);
  QString why;
  EXPECT_TRUE(PictureDecoder::decode(thinBmp, {.scaledSize = cell}, &why).isNull());
  EXPECT_EQ(why, "requested size too large");

  // The same from a file, and for a picture that decodes well at its own size.
  QTemporaryDir dir;
  const QString png = dir.filePath("a.png");
  ASSERT_TRUE(phototest::writePng(png, 40, 30));
  why.clear();
  EXPECT_TRUE(PictureDecoder::decode(png, {.scaledSize = QSize(40000, 30000)}, &why).isNull());
  EXPECT_EQ(why, "requested size too large");
  EXPECT_EQ(PictureDecoder::decode(png, {.scaledSize = QSize(400, 300)}).size(), QSize(400, 300));
}

// Pictures whose decode would take more memory than all decodes together
// may are refused from their header by every path that decodes through here
// (display, print copies, collage, designer, frame pictures): a progressive
// JPEG keeps the whole picture's coefficients at any scale (1.5 GiB for
// 16000 x 16000 with colour at full resolution), and a 16-bit grey PNG is
// read whole and then copied at 8 bytes a pixel to be scaled (3 GB for
// 16000 x 16000).
// A progressive photo of 40 megapixels still decodes reduced.
TEST(PictureDecoder, PicturesPastTheMemoryBudgetAreRefused) {
  QTemporaryDir dir;
  const QString layers = dir.filePath("layers.jpg");
  ASSERT_TRUE(flat::writeJpeg(layers, {.width = 16000, .height = 16000, .progressive = true, .fullColour = true}));
  const QString inflating = dir.filePath("inflating.png");
  ASSERT_TRUE(hostile::writeInflatingPng(inflating, 16000, 16000));
  const QString claim = dir.filePath("claim.png");
  ASSERT_TRUE(hostile::writeSizeClaim(claim, "png", 16000, 16000));
  struct Case {
    QString path;
    QSize size;
  };
  for (const Case& c : {Case{layers, {}}, Case{layers, {64, 64}}, Case{inflating, {64, 64}}, Case{claim, {64, 64}}}) {
    SCOPED_TRACE(c.path.toStdString());
    const auto info = PictureDecoder::readInfo(c.path);
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(PictureDecoder::tooLargeToDecode(*info, c.size));
    QString why;
    EXPECT_TRUE(PictureDecoder::decode(c.path, {.scaledSize = c.size}, &why).isNull());
    EXPECT_EQ(why, "picture too large to decode");
  }
  const QString photo = dir.filePath("photo.jpg");
  ASSERT_TRUE(phototest::writeJpeg(photo, {.width = 7700, .height = 5200, .quality = 40, .progressive = true}));
  EXPECT_EQ(PictureDecoder::decode(photo, {.scaledSize = QSize(770, 520)}).size(), QSize(770, 520));
}

// A picture stored without compression whose file ends before the pixels
// its header lays out is damaged. It is refused from its header, read from a
// file or from memory, before anything is allocated for it: Qt's readers
// allocate the whole picture claimed, then fill what is missing with black or
// fail. Whole ones decode, each row filled to four bytes in a BMP included,
// and one byte less of a whole one is already damaged.
TEST(PictureDecoder, APictureWhoseFileEndsBeforeItsPixelsIsDamaged) {
  const QString damaged = QStringLiteral("damaged picture: its file ends before its pixels");
  QTemporaryDir dir;
  for (const hostile::ShortOfPixels& picture : hostile::kShortOfPixels) {
    SCOPED_TRACE(picture.kind);
    const QString path = dir.filePath(QStringLiteral("short.") + QLatin1String(picture.kind));
    ASSERT_TRUE(hostile::writeShortOfPixels(path, picture));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    for (const std::optional<PictureDecoder::Info>& info : {PictureDecoder::readInfo(path), PictureDecoder::readInfo(bytes)}) {
      ASSERT_TRUE(info.has_value());
      EXPECT_EQ(info->size, QSize(picture.width, picture.height));
      EXPECT_TRUE(info->pixelsMissing);
    }
    QString why;
    EXPECT_TRUE(PictureDecoder::decode(path, {.scaledSize = QSize(64, 64)}, &why).isNull());
    EXPECT_EQ(why, damaged);
    why.clear();
    EXPECT_TRUE(PictureDecoder::decode(bytes, {}, &why).isNull());
    EXPECT_EQ(why, damaged);
  }

  QImage source(7, 5, QImage::Format_RGB32);  // rows of 21 bytes in a BMP, filled to 24
  source.fill(QColor(200, 40, 40));
  for (const char* format : {"bmp", "pbm", "pgm", "ppm", "tiff"}) {
    SCOPED_TRACE(format);
    QByteArray whole;
    QBuffer buffer(&whole);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && source.save(&buffer, format));
    const auto info = PictureDecoder::readInfo(whole);
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(info->pixelsMissing);
    EXPECT_EQ(PictureDecoder::decode(whole).size(), QSize(7, 5));
    // Qt keeps a TIFF's directory at its end: cut, it is no picture at all.
    if (QByteArray(format) == "tiff") continue;
    QString why;
    EXPECT_TRUE(PictureDecoder::decode(whole.chopped(1), {}, &why).isNull());
    EXPECT_EQ(why, damaged);
  }
}

// A decode reads its file before it waits for the room: a file on a share
// that stops answering in the middle holds its own decode, never the room
// that a decode after it, over one decode's share, needs whole.
TEST(PictureDecoder, AFileThatStopsAnsweringMidReadDoesNotHoldTheRoom) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("share"));
  const QString path = dir.filePath("share/noise.jpg");
  QImage noise(1200, 800, QImage::Format_RGB32);
  quint32 seed = 11;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
  ASSERT_TRUE(noise.save(path, "jpeg", 90));
  ASSERT_GT(QFileInfo(path).size(), 64 * 1024);

  // The header reads; the rest of the file does not come.
  testutil::HeldFileReads held("share/", 16 * 1024);
  QThreadPool workers;
  workers.setMaxThreadCount(2);
  QFuture<QImage> stuck = QtConcurrent::run(&workers, [path] { return PictureDecoder::decode(path); });
  ASSERT_TRUE(testutil::waitUntil([&] { return held.waiting() == 1; }, testutil::kRealWorkMs));
  QFuture<void> large = QtConcurrent::run(&workers, [] { const PictureDecoder::RoomHold hold(PictureDecoder::kDecodeRoomBytes); });
  EXPECT_TRUE(testutil::waitUntil([&] { return large.isFinished(); }, testutil::kRealWorkMs));
  held.release();
  EXPECT_EQ(stuck.result().size(), QSize(1200, 800));
}

// A photo's file is read whole before its decode waits for the room, and
// then its bytes are held beside the decode's: they are counted in the room.
// With less room left than the file, a reduced decode that alone would fit
// waits for it.
TEST(PictureDecoder, TheBytesOfAFileReadWholeAreCountedInTheRoom) {
  QTemporaryDir dir;
  const QString path = dir.filePath("noise.jpg");
  QImage noise(2000, 1500, QImage::Format_RGB32);
  quint32 seed = 5;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
  ASSERT_TRUE(noise.save(path, "jpeg", 95));
  const qint64 fileBytes = QFileInfo(path).size();
  const auto info = PictureDecoder::readInfo(path);
  ASSERT_TRUE(info.has_value());
  const qint64 left = fileBytes / 2;
  ASSERT_LT(PictureDecoder::decodeBytes(*info, QSize(64, 48)), left);

  // Two holds within one decode's share each fill the room but for `left`.
  std::optional<PictureDecoder::RoomHold> first(std::in_place, PictureDecoder::kDecodeBudgetBytes);
  std::optional<PictureDecoder::RoomHold> second(std::in_place, PictureDecoder::kDecodeBudgetBytes - left);
  std::atomic<bool> waited{false};
  QThreadPool workers;
  QFuture<QImage> decoding = QtConcurrent::run(&workers, [&] {
    const pictures::RoomWaitWatch watch([&](bool waiting) { waited = waited || waiting; });
    return PictureDecoder::decode(path, {.scaledSize = QSize(64, 48)});
  });
  ASSERT_TRUE(testutil::waitUntil([&] { return waited || decoding.isFinished(); }, testutil::kRealWorkMs));
  EXPECT_TRUE(waited);
  second.reset();
  first.reset();
  EXPECT_EQ(decoding.result().size(), QSize(64, 48));
}

// A file larger than a photo's is decoded as it is read, never held whole:
// several large uncompressed PNGs reduced at once, by the decoder and by the
// import's look at a photo's size and date, take a small part of one file's
// size, however many there are.
TEST(PictureDecoder, LargeFilesDecodedAtOnceAreNotHeldWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath("large.png");
  // Rows of noise that deflate cannot shrink: 3000 x 4000 pixels, 36 MB.
  const int width = 3000, height = 4000;
  std::vector<Bytef> row(std::size_t(width) * 3 + 1);
  quint32 seed = 3;
  for (Bytef& b : row) b = Bytef((seed = seed * 1664525u + 1013904223u) >> 24);
  row[0] = 0;
  {
    const QByteArray png = pngbytes::repeatedRows(width, height, 2, row, height);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(png) == png.size());
  }
  const qint64 fileBytes = QFileInfo(path).size();
  ASSERT_GT(fileBytes, 32 << 20);
  ASSERT_TRUE(testutil::restartPeakMemory());
  const long before = testutil::statusKiB("VmRSS");
  ASSERT_GT(before, 0);
  QThreadPool workers;
  workers.setMaxThreadCount(3);
  QList<QFuture<QImage>> decodes;
  for (int i = 0; i < 2; ++i)
    decodes << QtConcurrent::run(&workers, [path] { return PictureDecoder::decode(path, {.scaledSize = QSize(150, 200)}); });
  QFuture<QVariantMap> look = QtConcurrent::run(&workers, [path] {
    return imageMetaWorkerFromPath({{"path", path}, {"thumb", true}, {"longEdge", 200}});
  });
  for (QFuture<QImage>& decode : decodes) EXPECT_EQ(decode.result().size(), QSize(150, 200));
  EXPECT_EQ(look.result().value("height").toInt(), height);
  EXPECT_LT(testutil::statusKiB("VmHWM") - before, fileBytes / 2 / 1024);
}

// A HEIC (found by fuzzing) whose grid says 11280 x 16 pixels while its tiles
// decode to 16 x 4096: the pixels were scaled to the promised size for
// seconds. A picture that decodes to another size than its header is damaged.
TEST(PictureDecoder, HeifDecodingToAnotherSizeThanItsHeaderIsDamaged) {
  QFile f(QStringLiteral(STICKORA_SOURCE_DIR "/tests/photos/fixtures/heif_grid_wider_than_its_tiles.heic"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  const auto info = PictureDecoder::readInfo(bytes);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->size, QSize(11280, 16));
  QString why;
  EXPECT_TRUE(PictureDecoder::decode(bytes, {.scaledSize = QSize(90240, 128)}, &why).isNull());
  EXPECT_EQ(why, "HEIF: picture size differs from its header");
}

// GIFs found by fuzzing on which Qt's reader spent seconds (and hundreds of
// megabytes) before failing: an LZW code size of 82 or 255, and a colour table
// cut short. They are refused at once, from memory and from a file alike.
TEST(PictureDecoder, DamagedGifsAreRefusedBeforeQtReadsThem) {
  const QByteArray cases[] = {
      QByteArray("\x47\x49\x46\x38\x39\x61\x06\x32\x00\x00\x00\x00\xff\x2c\x00\x00\x00\x00\x06\x00\x04\x44"
                 "\x52\x52\x00\x3b\xda",
                 27),
      QByteArray("\x47\x49\x46\x38\x39\x61\x69\x73\x00\x00\x00\x00\xff\x2c\x00\x00\xeb\x00\x03\x00\x00\x0e"
                 "\x00\xff\x01\xe4\xe4\xe4\xe4\xe4\xe4\xe4\xe4\xe4\xe4\xe4\xe4\xe4\xe4\xe4\xe4\x7a\xe4\xe4\xe4\xe4"
                 "\xe4\xe4\xe4\xe4\xe4\xe4\xe4\xe4\xe4\x00\xe4\xe4\xe4\xe4\xe4\x3b",
                 62),
      QByteArray("\x47\x49\x46\x38\x39\x61\x06\x5e\x04\x27\x00\x80\x00\x2c\xff\x00\x00\x00\x00\xff\x2c\x00"
                 "\xeb\x00\x00\x0e\x00\xff\xe1\x3b",
                 30),
  };
  QTemporaryDir dir;
  for (const QByteArray& gif : cases) {
    SCOPED_TRACE(gif.size());
    QString why;
    EXPECT_TRUE(PictureDecoder::decode(gif, {.scaledSize = QSize(256, 256)}, &why).isNull());
    EXPECT_EQ(why, "GIF: damaged picture");
    const QString path = dir.filePath("damaged.gif");
    ASSERT_TRUE(phototest::writeText(path, gif));
    why.clear();
    EXPECT_TRUE(PictureDecoder::decode(path, {}, &why).isNull());
    EXPECT_EQ(why, "GIF: damaged picture");
  }
}

TEST(PictureDecoder, FitWithin) {
  EXPECT_EQ(PictureDecoder::fitWithin({4000, 3000}, {1024, 1024}), QSize(1024, 768));
  EXPECT_EQ(PictureDecoder::fitWithin({800, 600}, {1024, 1024}), QSize(800, 600));
  EXPECT_EQ(PictureDecoder::fitWithin({1000, 1}, {10, 10}), QSize(10, 1));
  EXPECT_EQ(PictureDecoder::fitWithin({1000, 800}, {5, 5}), QSize(5, 4));
}

TEST(PictureDecoder, PicturesTaggedWithAColourProfileComeOutInSrgb) {
  QTemporaryDir dir;
  std::vector<testutil::TaggedPicture> pictures = testutil::writeTaggedPictures(dir.path().toStdString());
  ASSERT_FALSE(pictures.empty());
  // WebP and TIFF carry the profile Qt's writers embed: ProPhoto RGB's.
  const auto proPhoto = std::find_if(pictures.begin(), pictures.end(),
                                     [](const auto& p) { return p.name == "ProPhoto RGB PNG"; });
  ASSERT_NE(proPhoto, pictures.end());
  const QImage tagged = QImage(QString::fromStdString(proPhoto->file));
  ASSERT_FALSE(tagged.isNull());
  for (const char* format : {"webp", "tiff"}) {
    const QString path = dir.filePath(QStringLiteral("prophoto.") + QLatin1String(format));
    QImageWriter writer(path, format);
    writer.setQuality(100);  // lossless WebP
    ASSERT_TRUE(writer.write(tagged)) << format;
    pictures.push_back({std::string("ProPhoto RGB ") + format, path.toStdString(), proPhoto->expected});
  }
  for (const testutil::TaggedPicture& picture : pictures) {
    SCOPED_TRACE(picture.name);
    const QString path = QString::fromStdString(picture.file);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Whole, as the editor and the exports take it; reduced, as the home
    // page's cells show it; from memory.
    const std::pair<const char*, QImage> decodes[] = {
        {"whole", PictureDecoder::decode(path)},
        {"reduced", PictureDecoder::decode(path, {.scaledSize = QSize(32, 24)})},
        {"from memory", PictureDecoder::decode(file.readAll())},
    };
    for (const auto& [how, image] : decodes) {
      ASSERT_FALSE(image.isNull()) << how;
      const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
      EXPECT_NEAR(c.red(), picture.expected[0], 4) << how;
      EXPECT_NEAR(c.green(), picture.expected[1], 4) << how;
      EXPECT_NEAR(c.blue(), picture.expected[2], 4) << how;
    }
  }
}
