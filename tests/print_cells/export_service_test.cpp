// The export of magnet pictures: files, names, sizes, and pictures that show
// what the print shows.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <atomic>
#include <cerrno>
#include <QFileInfo>
#include <QPainter>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/tr.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/rendering/pixel_effects.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/services/export_service.h"
#include "tests/core/core_test_util.h"
#include "tests/photos/photo_test_support.h"
#include "tests/print_cells/cell_test_support.h"
#include "tests/support/clear_pictures.h"
#include "tests/support/picture_density.h"
#include "tests/support/tagged_pictures.h"
#include "tests/support/test_util.h"

namespace {

using celltest::kBlue;
using celltest::kGreen;
using celltest::kRed;
using celltest::pixelNear;
using coretest::await;

// Builds the photo entry an export takes. A square size counts as portrait, and 0 copies makes an
// entry that yields no picture.
ImageItem photoItem(const QString& id, const QString& path, QSize size, int copies) {
  ImageItem item;
  item.id = id;
  item.path = path;
  item.dimensions = QSizeF(size);
  item.orientation = size.width() > size.height() ? ImageOrientation::Landscape : ImageOrientation::Portrait;
  item.duplicateCount = copies;
  return item;
}

// Gives each test the frame, effects and magnet services it looks up in the ServiceLocator, a
// PhotoEnv for its files and an ExportService of its own. The service is declared after env, so it
// is destroyed before it.
class ExportServiceTest : public ::testing::Test {
 protected:
  ExportServiceTest() {
    ServiceLocator::registerSingleton(std::make_unique<FrameManager>());
    ServiceLocator::registerSingleton(std::make_unique<EffectsManager>());
    ServiceLocator::registerSingleton(std::make_unique<MagnetSizeManager>());  // 7.5 × 10 cm
  }

  // Stored as PNG, so the export starts from the exact colours drawn. EXPECT is used because
  // ASSERT needs a function that returns void.
  QString picture(const QString& name, const QImage& image) {
    const QString path = env.file(name);
    EXPECT_TRUE(celltest::writeFile(path, celltest::encode(image, "png")));
    return path;
  }
  QString folder(const QString& name = "out") const { return env.file(name); }
  Result<ExportOutcome> run(const QList<ImageItem>& photos, int dpi = 100, int quality = 90) {
    return await(service.exportImages(dpi, photos, quality, folder()));
  }

  phototest::PhotoEnv env;
  ExportService service;
};

TEST_F(ExportServiceTest, OneFilePerCopyNumberedOverTheWholeExport) {
  const QString a = picture("IMG_4711.png", celltest::quadrants(300, 400));
  const QString b = picture("beach.png", celltest::quadrants(300, 400));
  const QString c = picture("skipped.png", celltest::quadrants(300, 400));
  const Result<ExportOutcome> done =
      run({photoItem("a", a, {300, 400}, 3), photoItem("c", c, {300, 400}, 0), photoItem("b", b, {300, 400}, 1)});
  ASSERT_TRUE(done.isSuccess()) << done.error()->message.toStdString();
  // 7.5 × 10 cm at 100 dpi: 295 × 394.
  const QStringList expected = {"IMG_4711_295x394_100dpi_000.jpg", "IMG_4711_295x394_100dpi_001.jpg",
                                "IMG_4711_295x394_100dpi_002.jpg", "beach_295x394_100dpi_003.jpg"};
  QStringList names;
  for (const QString& path : done.value().written) {
    names << QFileInfo(path).fileName();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder()).absoluteFilePath());
    EXPECT_EQ(celltest::decode(celltest::readFile(path)).size(), QSize(295, 394));
  }
  EXPECT_EQ(names, expected);
  // Counts what is in the folder rather than what was reported, so a file left over beside the
  // four pictures would show.
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 4);
}

TEST_F(ExportServiceTest, PicturesDeclareTheResolutionTheirNameGives) {
  const QString a = picture("a.png", celltest::quadrants(300, 400));
  for (const int dpi : {100, 600}) {
    const Result<ExportOutcome> done = run({photoItem("a", a, {300, 400}, 1)}, dpi);
    ASSERT_TRUE(done.isSuccess()) << done.error()->message.toStdString();
    // The resolution has to agree in two places, the file name and the density stored in the JPEG,
    // both across and down.
    EXPECT_TRUE(done.value().written.first().contains(QStringLiteral("_%1dpi_").arg(dpi)));
    EXPECT_EQ(testutil::jpegDpi(testutil::fileBytes(done.value().written.first())), (testutil::Density{dpi, dpi})) << dpi;
  }
}

TEST_F(ExportServiceTest, FileNames) {
  struct Case {
    std::optional<QString> name;
    QString path;
    int index;
    QString expected;
  };
  const QSize size(1772, 2362);
  // Characters that are not kept become one underscore per UTF-16 unit, followed by the separator:
  // three exclamation marks end up as four underscores, and the emoji, two units long, as three. A
  // missing name falls back to the path, but an empty one becomes "image". Only the last extension
  // is dropped, and an index over 999 simply grows wider.
  const std::vector<Case> cases = {
      {"IMG_4711.jpg", "/p/IMG_4711.jpg", 0, "IMG_4711_1772x2362_600dpi_000.jpg"},
      {std::nullopt, "/photos/trip/IMG_1.jpeg", 7, "IMG_1_1772x2362_600dpi_007.jpg"},
      {"שלום 12!.jpg", "", 1, "שלום 12__1772x2362_600dpi_001.jpg"},
      {"!!!", "", 2, "____1772x2362_600dpi_002.jpg"},
      {"", "/p/x.jpg", 3, "image_1772x2362_600dpi_003.jpg"},
      {"C:\\Users\\me\\a.b.c.png", "", 4, "a.b.c_1772x2362_600dpi_004.jpg"},
      {".hidden", "", 5, ".hidden_1772x2362_600dpi_005.jpg"},
      {"smile\U0001F600.jpg", "", 6, "smile___1772x2362_600dpi_006.jpg"},
      {"x.jpg", "", 999, "x_1772x2362_600dpi_999.jpg"},
      {"x.jpg", "", 1000, "x_1772x2362_600dpi_1000.jpg"},
  };
  for (const Case& c : cases) {
    ImageItem item;
    item.name = c.name;
    item.path = c.path;
    EXPECT_EQ(ExportService::fileName(item, size, 600, c.index), c.expected) << c.expected.toStdString();
  }
}

// A name over the limit keeps the start of the photo's name, the copy number
// and the extension; Hebrew letters (two bytes each) are never cut in half.
TEST_F(ExportServiceTest, LongNamesAreCutToTheLimit) {
  struct Case {
    QString name;
    int maxBytes;
    QString expected;
  };
  const QString tail = "_295x394_100dpi_007.jpg";  // 23 bytes
  // The tail is kept whole and the name gets the bytes left over: 255 - 23 = 232 and 40 - 23 = 17.
  // Seventeen bytes hold 8 Hebrew letters with one byte unused, or an x and 8 letters exactly. At
  // 23 bytes nothing is left for the name.
  const std::vector<Case> cases = {
      {QString(250, 'a') + ".png", 255, QString(232, 'a') + tail},
      {QString(250, 'a') + ".png", 40, QString(17, 'a') + tail},
      {QString(100, QChar(0x05E9)) + ".png", 40, QString(8, QChar(0x05E9)) + tail},
      {"x" + QString(100, QChar(0x05E9)) + ".png", 40, "x" + QString(8, QChar(0x05E9)) + tail},
      {"short.png", 40, "short" + tail},
      {"short.png", 23, tail},
  };
  for (const Case& c : cases) {
    ImageItem item;
    item.name = c.name;
    const QString name = ExportService::fileName(item, {295, 394}, 100, 7, {c.maxBytes});
    EXPECT_EQ(name, c.expected) << c.maxBytes << " " << c.name.left(12).toStdString();
    // Measured in UTF-8, because the limit is in bytes and size() of the QString would count a
    // Hebrew letter as one.
    EXPECT_LE(name.toUtf8().size(), c.maxBytes);
  }
}

// FAT and exFAT report 1530 bytes (six for each character) as their name
// limit but take at most 255 characters: names are cut to both, leaving room
// for the ".XXXXXX" of the temporary file a picture is first written to.
TEST_F(ExportServiceTest, NamesFitTheCharacterLimitOfFatUnderItsReportedByteLimit) {
  const ExportService::NameLimit fat = ExportService::nameLimitFor(1530);
  const ExportService::NameLimit ext4 = ExportService::nameLimitFor(255);
  // 250 letters plus the 25-character tail make 275 characters. In bytes that is 275 or 525, well
  // under 1530, so only the character limit can cut these names for FAT.
  for (const QChar c : {QChar('a'), QChar(0x05E9)}) {
    ImageItem item;
    item.name = QString(250, c) + ".png";
    const QString name = ExportService::fileName(item, {1772, 2362}, 600, 12, fat);
    EXPECT_LE(name.size(), 255) << name.toStdString();
    EXPECT_TRUE(name.endsWith("_1772x2362_600dpi_012.jpg")) << name.toStdString();
    EXPECT_LE(ExportService::fileName(item, {1772, 2362}, 600, 12, ext4).toUtf8().size(), 255);
  }
  // A limit that is not known is taken as 255 bytes.
  EXPECT_EQ(ExportService::nameLimitFor(-1).bytes, ext4.bytes);
}

// A photo whose name fills the file system's limit: its picture is written
// under a shortened name, and the photos after it are written too.
TEST_F(ExportServiceTest, APhotoWithAVeryLongNameIsExportedWithTheOthers) {
  const QString longName = QString(100, QChar(0x05E9)) + QString(46, 'x') + ".png";  // 250 bytes
  ASSERT_EQ(longName.toUtf8().size(), 250);
  // The long name without its extension has 246 bytes and the tail 23, together 269, so the second
  // picture cannot keep the whole name under a 255-byte limit.
  const Result<ExportOutcome> done = run({photoItem("a", picture("first.png", celltest::quadrants(300, 400)), {300, 400}, 1),
                                        photoItem("b", picture(longName, celltest::quadrants(300, 400)), {300, 400}, 1),
                                        photoItem("c", picture("last.png", celltest::quadrants(300, 400)), {300, 400}, 1)});
  ASSERT_TRUE(done.isSuccess()) << done.error()->message.toStdString();
  ASSERT_EQ(done.value().written.size(), 3);
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 3);
  const QString shortened = QFileInfo(done.value().written[1]).fileName();
  EXPECT_TRUE(shortened.startsWith(QString(100, QChar(0x05E9)))) << shortened.toStdString();
  EXPECT_TRUE(shortened.endsWith("_295x394_100dpi_001.jpg")) << shortened.toStdString();
  EXPECT_EQ(QFileInfo(done.value().written[2]).fileName(), "last_295x394_100dpi_002.jpg");
}

TEST_F(ExportServiceTest, PictureSizeFollowsTheMagnetAndTheResolution) {
  const MagnetSizeModel magnet = PredefinedMagnetSizes::defaultSize();
  // 7.5 cm at 300 dpi is 885.8 pixels and 10 cm is 1181.1, rounded to the nearest whole pixel. At
  // 600 dpi the exact values are 1771.7 and 2362.2.
  EXPECT_EQ(ExportService::pictureSize(magnet, 300), QSize(886, 1181));
  EXPECT_EQ(ExportService::pictureSize(magnet, 600), QSize(1772, 2362));
}

TEST_F(ExportServiceTest, LandscapePhotoIsTurnedIntoAPortraitMagnet) {
  const QString landscape = picture("landscape.png", celltest::quadrants(400, 300));
  const Result<ExportOutcome> done = run({photoItem("l", landscape, {400, 300}, 1)}, 600, 98);
  ASSERT_TRUE(done.isSuccess());
  const QImage exported = celltest::decode(celltest::readFile(done.value().written.first()));
  ASSERT_EQ(exported.size(), QSize(1772, 2362));
  // Turned clockwise: the photo's top left (red) is at the top right.
  EXPECT_TRUE(pixelNear(exported, 1300, 500, kRed, 8));
  // The photo's bottom left, blue, comes to the top left with the same turn.
  EXPECT_TRUE(pixelNear(exported, 400, 500, kBlue, 8));

  // On a square magnet nothing turns.
  ServiceLocator::get<MagnetSizeManager>().setCurrentSize(PredefinedMagnetSizes::all().at(3));  // 10 × 10
  const Result<ExportOutcome> square = run({photoItem("l", landscape, {400, 300}, 1)}, 100);
  ASSERT_TRUE(square.isSuccess());
  const QImage flat = celltest::decode(celltest::readFile(square.value().written.first()));
  // 10 cm at 100 dpi is 393.7 pixels, so both sides are 394, and the top left is still red as in
  // the photo.
  ASSERT_EQ(flat.size(), QSize(394, 394));
  EXPECT_TRUE(pixelNear(flat, 100, 100, kRed, 8));
}

TEST_F(ExportServiceTest, StraightenedAndFramedPhotoMatchesItsPrintCell) {
  const QImage photo = celltest::quadrants(600, 800);
  const QString path = picture("photo.png", photo);
  // A frame with an opaque grey band; the print colours it through its adjustments.
  QImage frame(300, 400, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so the part outside the band has to be cleared before
  // painting.
  frame.fill(Qt::transparent);
  QPainter(&frame).fillRect(0, 0, 300, 30, QColor(100, 120, 140));
  const QString framePath = picture("frame.png", frame);
  FrameManager& frames = ServiceLocator::get<FrameManager>();
  ASSERT_TRUE(await(frames.setFrameFileForType(FrameType::Portrait, framePath)).isSuccess());
  frames.setAllFramesBrightness(0.2);
  frames.setAllFramesSaturation(-0.3);

  // The framing set here has a twin in the print request below; the two pictures can match only if
  // rotation, scale, offset and viewport agree.
  ImageItem item = photoItem("p", path, {600, 800}, 1);
  item.frameType = FrameType::Portrait;
  item.imageRotation = 7;
  item.imageScale = 1.3;
  item.imageOffset = {10, -5};
  item.editorViewportSize = QSizeF(150, 200);
  // Effects are kept by photo id, so the print request can look up the same ones with "p".
  ServiceLocator::get<EffectsManager>().applyEffectToImage("p", EffectType::contrast, 0.3);
  // 300 dpi gives the 886 × 1181 cell, and 95 is the JPEG quality that the print request repeats.
  const Result<ExportOutcome> done = run({item}, 300, 95);
  ASSERT_TRUE(done.isSuccess()) << done.error()->message.toStdString();
  const QImage exported = celltest::decode(celltest::readFile(done.value().written.first()));

  // The print pre-renders this cell from the photo, its framing and its
  // colour-baked frame file.
  QImage baked = celltest::decode(celltest::readFile(framePath)).convertToFormat(QImage::Format_ARGB32);
  // Takes the same brightness and saturation as the FrameManager was given, since the composer
  // gets the frame bytes already coloured.
  PixelEffects::applyColorMatrixInPlace(baked, ColorMatrixBuilder::createFrameColorMatrix(0.2, -0.3, 0));
  CellComposeRequest print;
  print.cellWidth = 886;
  print.cellHeight = 1181;
  print.viewport = item.editorViewportSize;
  print.effects = ServiceLocator::get<EffectsManager>().getImageEffects("p");
  print.offset = item.imageOffset;
  print.scale = item.imageScale;
  print.jpegQuality = 95;
  print.source = celltest::readFile(path);
  print.framePngBytes = celltest::encode(baked, "png");
  print.imageRotationDeg = 7;
  PrintCanvasComposer composer(1);
  const Result<ComposedCell> cell = await(composer.compose(print));
  ASSERT_TRUE(cell.isSuccess());
  EXPECT_LE(celltest::maxDifference(exported, celltest::decode(cell.value().bytes)), 1);

  // ... and not what the same photo looks like unstraightened with a plain frame.
  print.imageRotationDeg = 0;
  print.framePngBytes = celltest::readFile(framePath);
  const Result<ComposedCell> plain = await(composer.compose(print));
  // Shows that the comparison can tell pictures apart: without the rotation and the frame colours
  // they differ by more than 50 somewhere.
  EXPECT_GT(celltest::maxDifference(exported, celltest::decode(plain.value().bytes)), 50);
}

// A photo whose numbers are in another colour space than sRGB is written in
// the colours its profile gives, as sRGB numbers: a viewer or a printer that
// ignores profiles shows them as the screen does.
TEST_F(ExportServiceTest, PhotosTaggedWithAColourProfileAreWrittenInTheirColoursInSrgb) {
  const std::vector<testutil::TaggedPicture> tagged = testutil::writeTaggedPictures(env.file("").toStdString());
  ASSERT_FALSE(tagged.empty());
  QList<ImageItem> photos;
  for (const testutil::TaggedPicture& picture : tagged)
    photos << photoItem(QString::number(photos.size()), QString::fromStdString(picture.file), {64, 48}, 1);
  // Quality 100 keeps the JPEG loss small, so the tolerance of 4 below can stay tight.
  const Result<ExportOutcome> done = run(photos, 100, 100);
  ASSERT_TRUE(done.isSuccess()) << done.error()->message.toStdString();
  // Results are matched to the tagged pictures by position, which holds only if none was left out.
  ASSERT_EQ(done.value().written.size(), qsizetype(tagged.size()));
  for (std::size_t k = 0; k < tagged.size(); ++k) {
    SCOPED_TRACE(tagged[k].name);
    // The stored numbers, as a program that reads no profile takes them.
    const QImage exported = QImage::fromData(celltest::readFile(done.value().written.at(qsizetype(k))));
    ASSERT_FALSE(exported.isNull());
    // An absent profile is accepted too, since untagged pictures are commonly taken as sRGB.
    EXPECT_TRUE(!exported.colorSpace().isValid() || exported.colorSpace() == QColorSpace::SRgb);
    const auto& [r, g, b] = tagged[k].expected;
    EXPECT_TRUE(pixelNear(exported, exported.width() / 2, exported.height() / 2, QColor(r, g, b), 4));
  }
}

TEST_F(ExportServiceTest, QualityIsClampedToOneToAHundred) {
  const QString path = picture("photo.png", celltest::quadrants(300, 400));
  const QList<ImageItem> photos = {photoItem("q", path, {300, 400}, 1)};
  // Each run writes the same file name into the same folder, so the bytes are read back before the
  // next run replaces them.
  auto bytesAt = [&](int quality) { return celltest::readFile(run(photos, 100, quality).value().written.first()); };
  EXPECT_EQ(bytesAt(0), bytesAt(1));
  EXPECT_EQ(bytesAt(150), bytesAt(100));
  // Without this, a quality that had no effect would pass the two checks above.
  EXPECT_NE(bytesAt(1), bytesAt(100));
}

TEST_F(ExportServiceTest, StylePresetUsesTheStyledPictureAndFallsBackWhenItFails) {
  const QString path = picture("photo.png", celltest::quadrants(300, 400));
  ServiceLocator::get<EffectsManager>().setImageStylePreset("s", StylePreset::anime);
  // No style service registered: the photo as it is.
  Result<ExportOutcome> done = run({photoItem("s", path, {300, 400}, 1)});
  ASSERT_TRUE(done.isSuccess());
  EXPECT_TRUE(pixelNear(celltest::decode(celltest::readFile(done.value().written.at(0))), 60, 60, kRed, 8));

  QList<QString> calls;
  bool failStyle = false;
  // The outer lambda is no coroutine: the call is noted, and the failure thrown, before any task
  // exists. The inner one is a coroutine without captures that gets the picture as a parameter, so
  // the bytes live in its own frame after this lambda has returned.
  service.setStyleStep([&](QByteArray, QString id, StylePreset preset) -> QCoro::Task<std::optional<QByteArray>> {
    calls << id + ":" + stylePresetName(preset);
    if (failStyle) throw std::runtime_error("no model");
    return [](QByteArray bytes) -> QCoro::Task<std::optional<QByteArray>> { co_return bytes; }(
        celltest::encode(celltest::solid(300, 400, kGreen), "png"));
  });
  // Photo s makes pictures 0 and 1 from one style call, and photo n, without a preset, makes
  // picture 2.
  const QList<ImageItem> photos = {photoItem("s", path, {300, 400}, 2), photoItem("n", path, {300, 400}, 1)};
  done = run(photos);
  ASSERT_TRUE(done.isSuccess());
  EXPECT_EQ(calls, QList<QString>{"s:anime"});  // once per photo with a preset
  // The photo is red at this point and the styled picture green all over, so the colour tells
  // which one was used.
  EXPECT_TRUE(pixelNear(celltest::decode(celltest::readFile(done.value().written.at(1))), 60, 60, kGreen, 8));
  EXPECT_TRUE(pixelNear(celltest::decode(celltest::readFile(done.value().written.at(2))), 60, 60, kRed, 8));

  failStyle = true;
  done = run(photos);
  ASSERT_TRUE(done.isSuccess());
  EXPECT_TRUE(pixelNear(celltest::decode(celltest::readFile(done.value().written.at(0))), 60, 60, kRed, 8));
}

TEST_F(ExportServiceTest, NothingToExportStillMakesTheFolder) {
  const QString nested = env.file("a/b/c");
  // zero.png is not created here, and with 0 copies the export still succeeds and makes all three
  // folder levels.
  const Result<ExportOutcome> done =
      await(service.exportImages(300, {photoItem("z", env.file("zero.png"), {300, 400}, 0)}, 90, nested));
  ASSERT_TRUE(done.isSuccess());
  EXPECT_TRUE(done.value().written.isEmpty());
  EXPECT_TRUE(QFileInfo(nested).isDir());
}

// A photo that cannot be used is left out and named, a picture that cannot be
// written is named with a reason in the interface's language; the rest is
// written all the same, under the numbers it would have had.
TEST_F(ExportServiceTest, WritesWhatItCanAndNamesWhatItLeftOut) {
  const QString path = picture("photo.png", celltest::quadrants(300, 400));
  const QString empty = env.file("zero.jpg");
  ASSERT_TRUE(celltest::writeFile(empty, QByteArray()));
  const QString text = env.file("notes.png");
  ASSERT_TRUE(celltest::writeFile(text, "not a picture"));
  // The fourth picture's name is taken by a folder.
  ASSERT_TRUE(QDir().mkpath(folder() + "/photo_295x394_100dpi_004.jpg"));
  // Counting every wanted copy, p is 000, z 001 and 002, m 003, q 004 and 005, t 006 and z2 007.
  // With 004 taken by a folder, only 000 and 005 are written.
  const Result<ExportOutcome> done =
      run({photoItem("p", path, {300, 400}, 1), photoItem("z", empty, {300, 400}, 2),
           photoItem("m", env.file("missing.png"), {300, 400}, 1), photoItem("q", path, {300, 400}, 2),
           photoItem("t", text, {300, 400}, 1), photoItem("z2", empty, {300, 400}, 1)});
  ASSERT_TRUE(done.isSuccess()) << done.error()->message.toStdString();
  QStringList names;
  for (const QString& file : done.value().written) names << QFileInfo(file).fileName();
  EXPECT_EQ(names, QStringList({"photo_295x394_100dpi_000.jpg", "photo_295x394_100dpi_005.jpg"}));
  // Each unreadable file is named once, though z and z2 ask for three copies of the same empty
  // file.
  EXPECT_EQ(done.value().unreadable, QStringList({empty, env.file("missing.png"), text}));
  EXPECT_EQ(done.value().unwritten, QStringList{folder() + "/photo_295x394_100dpi_004.jpg"});
  EXPECT_EQ(done.value().unwrittenReasons, QStringList{loc::tr("קיימת תיקייה בשם זה")});
  EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 2);

  // Only a folder that cannot be made, or a size out of range, fails the export.
  QFile blocker(env.file("file"));
  // An ordinary file where a parent folder is needed makes the folder impossible to create,
  // whatever the permissions.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The message is checked in English, so the language is switched before the export that builds
  // it.
  AppLocale::setEnglish(true);
  const Result<ExportOutcome> noFolder =
      await(service.exportImages(100, {photoItem("p", path, {300, 400}, 1)}, 90, env.file("file/out")));
  ASSERT_TRUE(noFolder.isFailure());
  EXPECT_EQ(noFolder.error()->kind, AppError::Kind::Print);
  EXPECT_EQ(noFolder.error()->code, QString("EXPORT_ERROR"));
  EXPECT_TRUE(noFolder.error()->message.startsWith("Error exporting pictures: Cannot create the folder "))
      << noFolder.error()->message.toStdString();
  EXPECT_TRUE(run({photoItem("p", path, {300, 400}, 1)}, 0).isFailure());
}

// Each picture that could not be written keeps its own reason: a name a
// folder takes, then a picture too large for the space left.
TEST_F(ExportServiceTest, EachUnwrittenPictureKeepsItsOwnReason) {
  QImage noise(300, 400, QImage::Format_RGB32);
  // A fixed seed gives the same noise on every run. The unsigned arithmetic wraps around, and the
  // shift takes the upper 24 bits as the colour. Noise compresses badly, which makes this JPEG
  // much larger than the flat one.
  quint32 seed = 7;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
  const QString flat = picture("flat.png", celltest::quadrants(300, 400));
  const QString noisy = picture("noisy.png", noise);
  ASSERT_TRUE(QDir().mkpath(folder() + "/flat_295x394_100dpi_001.jpg"));
  // Holds a failure until the export replaces it; it is declared out here so that the size limit
  // ends with the block, before the results are checked.
  Result<ExportOutcome> done = Failure{GenericError("not run")};
  {
    // Room for the flat picture's few kilobytes, not for the noise's many.
    testutil::ScopedFileSizeLimit full(32 * 1024);
    done = run({photoItem("f", flat, {300, 400}, 2), photoItem("n", noisy, {300, 400}, 1)});
  }
  ASSERT_TRUE(done.isSuccess()) << done.error()->message.toStdString();
  EXPECT_EQ(done.value().written, QStringList{folder() + "/flat_295x394_100dpi_000.jpg"});
  EXPECT_EQ(done.value().unwritten,
            QStringList({folder() + "/flat_295x394_100dpi_001.jpg", folder() + "/noisy_295x394_100dpi_002.jpg"}));
  // The reasons stand in the same order as the unwritten files: the taken name first, then the
  // noise picture that hit the size limit.
  EXPECT_EQ(done.value().unwrittenReasons,
            QStringList({loc::tr("קיימת תיקייה בשם זה"), loc::tr("אין מספיק מקום פנוי בדיסק")}));
}

// A write the folder itself refuses (read only, full, gone) ends the export
// there with why, instead of rendering every later copy to be refused in
// turn; a write refused for its own file only is named and the rest written.
TEST_F(ExportServiceTest, AFolderThatRefusesAWriteEndsTheExportThere) {
  // Removed and NameTakenByAFolder are brought about on the disk itself; the other four come from
  // error codes the picture writer below reports.
  enum class Refusal { Removed, NoPermission, ReadOnlySystem, Full, NameTakenByAFolder, FileTooLarge };
  const struct {
    const char* name;
    Refusal refusal;
    std::optional<const char*> stopsWith;  // none: goes on to the end
  } cases[] = {
      {"folder removed", Refusal::Removed, "התיקייה אינה קיימת"},
      {"no permission", Refusal::NoPermission, "אין הרשאת כתיבה לתיקייה"},
      {"read-only file system", Refusal::ReadOnlySystem, "אין הרשאת כתיבה לתיקייה"},
      {"disk full", Refusal::Full, "אין מספיק מקום פנוי בדיסק"},
      {"a folder takes one name", Refusal::NameTakenByAFolder, std::nullopt},
      {"one picture over the file size limit", Refusal::FileTooLarge, std::nullopt},
  };
  const QString a = picture("a.png", celltest::quadrants(300, 400));
  const QString b = picture("b.png", celltest::quadrants(300, 400));
  const QString second = folder() + "/a_295x394_100dpi_001.jpg";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the round before left, so a taken name or an old picture does not carry over.
    QDir(folder()).removeRecursively();
    if (c.refusal == Refusal::NameTakenByAFolder) {
      ASSERT_TRUE(QDir().mkpath(second));
    }
    // Every write is real; from the second picture on, the simulated ones
    // are refused as the system refuses them.
    std::atomic<int> attempts = 0;
    // The writer refers to this round's attempts and case, so each round has to set its own.
    service.setPictureWriter([&](const QString& path, const QByteArray& bytes, base::FileWriteError* error) {
      const int code = c.refusal == Refusal::NoPermission     ? EACCES
                       : c.refusal == Refusal::ReadOnlySystem ? EROFS
                       : c.refusal == Refusal::Full           ? ENOSPC
                       : c.refusal == Refusal::FileTooLarge   ? EFBIG
                                                              : 0;
      // attempts goes up on every call because it is tested first. The first write goes to the
      // real writer; after that EACCES, EROFS and ENOSPC refuse whatever file comes, but EFBIG
      // only the second one, so in that case pictures 1, 3 and 4 are written.
      if (attempts++ >= 1 && code != 0 && (code != EFBIG || path == second)) {
        *error = {code, "refused"};
        return false;
      }
      return ExportService::writePicture(path, bytes, error);
    });
    ExportWatch watch;
    watch.onProgress = [&](const ExportOutcome& sofar) {
      // Deletes the folder once the first picture is in it, so the second write meets a folder
      // that is really gone.
      if (c.refusal == Refusal::Removed && sofar.written.size() == 1) QDir(folder()).removeRecursively();
    };
    const Result<ExportOutcome> done =
        await(service.exportImages(100, {photoItem("a", a, {300, 400}, 2), photoItem("b", b, {300, 400}, 2)}, 90,
                                   folder(), watch));
    ASSERT_TRUE(done.isSuccess()) << done.error()->message.toStdString();
    const ExportOutcome& outcome = done.value();
    EXPECT_EQ(outcome.written.value(0), folder() + "/a_295x394_100dpi_000.jpg");
    if (c.stopsWith) {
      // One write that worked and one refused: two attempts for four wanted copies.
      EXPECT_EQ(attempts, 2) << "no picture is made for a folder that refused one";
      EXPECT_EQ(outcome.folderRefused, loc::tr(*c.stopsWith));
      EXPECT_EQ(outcome.written.size(), 1);
      // The refusal is told once for the folder, so the refused picture is not listed as unwritten
      // as well.
      EXPECT_TRUE(outcome.unwritten.isEmpty());
    } else {
      EXPECT_EQ(attempts, 4);
      EXPECT_FALSE(outcome.folderRefused);
      EXPECT_EQ(outcome.written.size(), 3);
      EXPECT_EQ(outcome.unwritten, QStringList{second});
    }
  }
}

}  // namespace

// The export lays a photo's clear parts onto white, whatever kind of file
// holds them, and an effect then touches them as it does in the copy the
// print is made from.
TEST_F(ExportServiceTest, ClearPartsOfEveryKindOfPhotoAreWhiteAndTakeEffectsAsInThePrint) {
  const std::vector<clearpics::Kind> kinds = clearpics::writeKinds(env.file(""));
  ASSERT_FALSE(kinds.empty());
  QList<ImageItem> photos;
  // Each kind puts two photos in the list, the file itself at an even place and its copy right
  // after, so k / 2 finds the kind again.
  for (const clearpics::Kind& kind : kinds) {
    const QString copy = env.file(QString::number(photos.size()) + "_copy.jpg");
    ASSERT_TRUE(celltest::writeFile(copy, PrintSourceProvider::fastBake(celltest::readFile(kind.path), 2560)));
    // The second id is taken after the first photo is appended, so the ids are 0 and 1, then 2 and
    // 3. They have to differ because effects are stored by id.
    photos << photoItem(QString::number(photos.size()), kind.path, {clearpics::kWidth, clearpics::kHeight}, 1)
           << photoItem(QString::number(photos.size()), copy, {clearpics::kWidth, clearpics::kHeight}, 1);
  }
  // On a failed export the list comes back empty, and the size checks after each call stop the
  // test before anything is indexed.
  const auto pictures = [&] {
    const Result<ExportOutcome> done = run(photos);
    EXPECT_TRUE(done.isSuccess()) << done.error()->message.toStdString();
    QList<QImage> out;
    if (done.isSuccess())
      for (const QString& path : done.value().written) out << celltest::decode(celltest::readFile(path));
    return out;
  };
  const QList<QImage> plain = pictures();
  ASSERT_EQ(plain.size(), photos.size());
  for (qsizetype k = 0; k < plain.size(); ++k)
    EXPECT_EQ(clearpics::lookAt(plain[k], plain[k].rect(), kinds[std::size_t(k / 2)]), "") << (k % 2 ? "copy" : "file");

  auto& effects = ServiceLocator::get<EffectsManager>();
  // Applied only after the plain pictures are made, to the file and its copy alike, so that the
  // two can be compared under the same effect.
  for (const ImageItem& photo : photos) effects.applyEffectToImage(photo.id, EffectType::brightness, 0.3);
  const QList<QImage> darker = pictures();
  ASSERT_EQ(darker.size(), photos.size());
  for (qsizetype k = 0; k < darker.size(); k += 2) {
    const QPoint centre = darker[k].rect().center();
    const QColor file = darker[k].pixelColor(centre), copy = darker[k + 1].pixelColor(centre);
    // White has a lightness of 255, so a value under 240 means the effect reached the clear part.
    EXPECT_LT(file.lightness(), 240) << kinds[std::size_t(k / 2)].name << ": the effect darkens the white";
    EXPECT_TRUE(celltest::pixelNear(darker[k], centre.x(), centre.y(), copy, 6))
        << kinds[std::size_t(k / 2)].name << ": file " << file.name().toStdString() << ", copy "
        << copy.name().toStdString();
  }
}
