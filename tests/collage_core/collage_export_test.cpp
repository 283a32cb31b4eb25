#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include "app/core/localization/app_locale.h"
#include "app/features/collage/services/collage_service.h"
#include "tests/collage_core/collage_test_support.h"
#include "tests/support/clear_pictures.h"
#include "tests/support/picture_density.h"
#include "tests/support/tagged_pictures.h"

using collagetest::await;

namespace {

const MagnetSizeModel kSize{"size_7_5x10", "7.5x10", 7.5, 10, false};

bool near(QRgb pixel, QColor expected, int tolerance = 6) {
  return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
         std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
         std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

int countNear(const QImage& image, QColor color) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += near(image.pixel(x, y), color, 30);
  return n;
}

class CollageExport : public ::testing::Test {
 protected:
  CollageService service_;
  QTemporaryDir dir_;

  QString solid(const QString& name, QSize size, QColor color) {
    return collagetest::writeSolid(dir_.path(), name, size, color);
  }

  // A collage of `rows` × `cols` with the given margin, spacing and radius.
  void start(int rows, int cols, double margin, double spacing, double radius) {
    service_.createNewProject("c", kSize, rows, cols);
    service_.updateProject(
        service_.currentProject()->copyWith({.spacing = spacing, .outerMargin = margin, .cellBorderRadius = radius}));
  }

  void place(int row, int col, const QString& path) { ASSERT_TRUE(await(service_.addPhotoToCell(row, col, path))); }

  // Exports through a dialog that chooses a file in the test's folder; the
  // picture written, with `blank` the photos it says it left out.
  QImage exportPicture(QSize size, const QString& viewName, const QStringList& blank = {}) {
    const QString out = dir_.filePath(viewName + ".png");
    collagetest::ScopedSaveDialog dialog(out);
    const Result<CollageService::Exported> result = await(service_.exportToPng(size.width(), size.height()));
    EXPECT_EQ(result, Result<CollageService::Exported>(Success(CollageService::Exported{out, blank})));
    collagetest::keepForViewing(out, QStringLiteral("collage_export_") + viewName);
    return QImage(out).convertToFormat(QImage::Format_RGB32);
  }
};

}  // namespace

TEST_F(CollageExport, SpacingAndMarginStayInOutputPixelsAtAnyCanvasSize) {
  for (std::optional<QSizeF> canvas : {std::optional<QSizeF>(), std::optional<QSizeF>(QSizeF(100, 50))}) {
    SCOPED_TRACE(canvas.has_value());
    start(2, 2, 10, 10, 0);
    place(0, 0, solid("r", {300, 300}, Qt::red));
    place(0, 1, solid("g", {300, 300}, Qt::green));
    place(1, 0, solid("b", {300, 300}, Qt::blue));
    place(1, 1, solid("y", {300, 300}, Qt::yellow));
    if (canvas) service_.setCanvasSize(*canvas);
    const QImage image = exportPicture({200, 100}, canvas ? "spacing_canvas_half" : "spacing");
    ASSERT_EQ(image.size(), QSize(200, 100));
    // Columns 10…95 and 105…190, rows 10…45 and 55…90.
    for (QPoint white :
         {QPoint(95, 30), QPoint(100, 30), QPoint(104, 30), QPoint(50, 50), QPoint(5, 5), QPoint(195, 95)})
      EXPECT_TRUE(near(image.pixel(white), Qt::white)) << white.x() << "," << white.y();
    EXPECT_TRUE(near(image.pixel(94, 30), Qt::red));
    EXPECT_TRUE(near(image.pixel(105, 30), Qt::green));
    EXPECT_TRUE(near(image.pixel(52, 72), Qt::blue));
    EXPECT_TRUE(near(image.pixel(147, 72), Qt::yellow));
  }
}

TEST_F(CollageExport, APhotoShiftedToItsCanvasLimitStillCoversItsCell) {
  start(2, 2, 30, 30, 0);
  place(0, 0, solid("tall", {300, 400}, Qt::red));
  service_.setCanvasSize(QSizeF(300, 400));
  service_.updatePhotoTransform(0, 0, {.offset = QPointF(-500, 0)});
  ASSERT_NEAR(service_.getPhotoAt(0, 0)->offset.x(), -6.79, 0.01);

  const QImage image = exportPicture({885, 1181}, "shift_limit");
  // The cell spans 30…427.5 by 30…575.5; the shift of 20 output pixels is held to 9.9.
  int background = 0;
  for (int y = 31; y < 575; ++y)
    for (int x = 31; x < 427; ++x) background += !near(image.pixel(x, y), Qt::red);
  EXPECT_EQ(background, 0);
}

TEST_F(CollageExport, MergedCellsRoundedCornersAndPhotosNotDrawn) {
  start(2, 2, 10, 10, 12);
  service_.applyLayout(2, 2, std::nullopt, std::nullopt, {{0, 0, 1, 2}});
  place(0, 0, solid("r", {400, 300}, Qt::red));
  place(1, 1, solid("y", {400, 300}, Qt::yellow));
  // A photo on the covered cell and one outside the grid, as a damaged project could hold them.
  CollageProject p = *service_.currentProject();
  p.photoItems.append(p.addPhoto(0, 1, solid("g", {40, 30}, Qt::green), 40, 30).photoItems.last());
  p.photoItems.append(p.addPhoto(5, 5, solid("b", {40, 30}, Qt::blue), 40, 30).photoItems.last());
  service_.updateProject(p);

  const QImage image = exportPicture({200, 200}, "merged_rounded");
  EXPECT_TRUE(near(image.pixel(100, 50), Qt::red)) << "across the spacing inside the merged cell";
  EXPECT_TRUE(near(image.pixel(100, 100), Qt::white)) << "the spacing between the rows";
  EXPECT_TRUE(near(image.pixel(11, 11), Qt::white)) << "a rounded corner";
  EXPECT_TRUE(near(image.pixel(100, 11), Qt::red));
  EXPECT_TRUE(near(image.pixel(147, 147), Qt::yellow));
  EXPECT_TRUE(near(image.pixel(188, 188), Qt::white));
  EXPECT_TRUE(near(image.pixel(52, 147), Qt::white)) << "an empty cell";
  EXPECT_EQ(countNear(image, Qt::green), 0);
  EXPECT_EQ(countNear(image, Qt::blue), 0);
}

TEST_F(CollageExport, APhotosClearPartsAreWhiteOnAnyBackgroundInEveryKindOfFile) {
  // As on the canvas, and as the photo prints: the clear parts are paper,
  // not the dividers' colour.
  const std::vector<clearpics::Kind> kinds = clearpics::writeKinds(dir_.path());
  ASSERT_FALSE(kinds.empty());
  for (const clearpics::Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    start(1, 1, 0, 0, 0);
    service_.updateProject(service_.currentProject()->copyWith({.backgroundColor = 0xFF000000u}));
    place(0, 0, kind.path);
    const QImage image = exportPicture({clearpics::kWidth / 4, clearpics::kHeight / 4}, "clear_parts");
    EXPECT_EQ(clearpics::lookAt(image, image.rect(), kind), "");
  }
}

TEST_F(CollageExport, PhotosTaggedWithAColourProfileAreWrittenInTheirColoursInSrgb) {
  const std::vector<testutil::TaggedPicture> tagged = testutil::writeTaggedPictures(dir_.path().toStdString());
  ASSERT_FALSE(tagged.empty());
  start(1, static_cast<int>(tagged.size()), 0, 0, 0);
  for (std::size_t k = 0; k < tagged.size(); ++k) place(0, static_cast<int>(k), QString::fromStdString(tagged[k].file));
  const int cell = 40;
  const QImage image = exportPicture({cell * static_cast<int>(tagged.size()), cell}, "tagged");
  // The stored numbers, as a program that reads no profile takes them.
  EXPECT_TRUE(!image.colorSpace().isValid() || image.colorSpace() == QColorSpace::SRgb);
  for (std::size_t k = 0; k < tagged.size(); ++k) {
    const auto& [r, g, b] = tagged[k].expected;
    const QRgb centre = image.pixel(cell * static_cast<int>(k) + cell / 2, cell / 2);
    EXPECT_TRUE(near(centre, QColor(r, g, b), 4))
        << tagged[k].name << ": " << QColor(centre).name().toStdString() << " for " << QColor(r, g, b).name().toStdString();
  }
}

TEST_F(CollageExport, TheFileShowsTheEffectsTheCanvasPreviews) {
  start(1, 2, 0, 0, 0);
  QImage edge(200, 100, QImage::Format_RGB32);
  edge.fill(Qt::white);
  QPainter(&edge).fillRect(0, 0, 100, 100, Qt::black);
  place(0, 0, collagetest::writePicture(dir_.path(), "edge", edge));
  place(0, 1, solid("r", {200, 100}, Qt::red));
  service_.updatePhotoEffects(0, 0, ImageEffectsModel().setEffect(EffectType::blur, 1));
  service_.updatePhotoEffects(0, 1, ImageEffectsModel().setEffect(EffectType::grayscale, 1));
  service_.setCanvasSize(QSizeF(200, 50));  // two output pixels to the canvas unit

  const QImage image = exportPicture({400, 100}, "effects");
  // Sigma 2 × blur canvas units = 4 output pixels: 5.5 pixels off the edge still shows grey.
  EXPECT_GT(qRed(image.pixel(94, 50)), 10);
  EXPECT_LT(qRed(image.pixel(94, 50)), 45);
  EXPECT_LT(qRed(image.pixel(70, 50)), 3);
  const QRgb grey = image.pixel(300, 50);
  EXPECT_NEAR(qRed(grey), qGreen(grey), 2);
  EXPECT_NEAR(qGreen(grey), qBlue(grey), 2);
  EXPECT_FALSE(near(grey, Qt::red, 60));
}

TEST_F(CollageExport, UnreadablePhotosAndNoRoomLeaveTheBackground) {
  struct Case {
    const char* name;
    double margin;
    bool breakPhoto;
  };
  for (const Case& c : {Case{"deleted", 10, true}, Case{"no_room", 150, false}}) {
    SCOPED_TRACE(c.name);
    start(1, 2, c.margin, 4, 6);
    const QString photo = solid(QStringLiteral("p_") + c.name, {40, 40}, Qt::red);
    place(0, 0, photo);
    QFile garbage(dir_.filePath("garbage.jpg"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture");
    garbage.close();
    place(0, 1, garbage.fileName());
    EXPECT_EQ(service_.getPhotoAt(0, 1)->pixelSize(), QSizeF()) << "placed at 0 x 0";
    if (c.breakPhoto) QFile::remove(photo);
    service_.addTextItem("   ");

    // Cells without room show nothing to miss; a photo that does not read is named.
    QStringList blank;
    if (c.breakPhoto) blank << photo << garbage.fileName();
    const QImage image = exportPicture({200, 100}, c.name, blank);
    EXPECT_EQ(countNear(image, Qt::white), 200 * 100);
  }
}

TEST_F(CollageExport, TheFileDeclaresThreeHundredDotsPerInch) {
  start(1, 1, 0, 0, 0);
  exportPicture(QSize(60, 80), "density");
  EXPECT_EQ(testutil::pngDpi(testutil::fileBytes(dir_.filePath("density.png"))), (testutil::Density{300, 300}));
}

TEST_F(CollageExport, CancelFailureAndNoProjectAreToldApart) {
  start(1, 1, 8, 4, 6);
  place(0, 0, solid("r", {40, 40}, Qt::red));
  {
    collagetest::ScopedSaveDialog cancel(std::nullopt);
    const Result<CollageService::Exported> cancelled = await(service_.exportToPng(100, 100));
    ASSERT_TRUE(cancelled.isFailure());
    EXPECT_EQ(cancelled.error()->code, "CANCELLED");
  }
  EXPECT_EQ(QDir(dir_.path()).entryList({"*collage*", "out*"}), QStringList{});
  {
    collagetest::ScopedSaveDialog unwritable(dir_.filePath("missing/out.png"));
    const Result<CollageService::Exported> failed = await(service_.exportToPng(100, 100));
    ASSERT_TRUE(failed.isFailure());
    EXPECT_EQ(failed.error()->code, "WRITE_ERROR");
    EXPECT_TRUE(failed.error()->message.contains(dir_.filePath("missing/out.png"))) << failed.error()->message.toStdString();
  }
  {
    collagetest::ScopedSaveDialog chosen(dir_.filePath("out.png"));
    EXPECT_EQ(await(service_.exportToPng(0, 100)).error()->code, "EXPORT_ERROR") << "no picture of that size";
    service_.closeCurrentProject();
    EXPECT_EQ(await(service_.exportToPng(100, 100)).error()->code, "NO_PROJECT");
  }
  EXPECT_FALSE(QFile::exists(dir_.filePath("out.png")));
}

TEST_F(CollageExport, TheDialogSuggestsTheCleanedName) {
  EXPECT_EQ(CollageService::sanitizeFileName("My collage: 3/4"), "My_collage__3_4");
  EXPECT_EQ(CollageService::sanitizeFileName(""), "");
  EXPECT_EQ(CollageService::sanitizeFileName("קולאז׳ - 10x15  new\tone"), "קולאז׳_-_10x15_new_one");
  EXPECT_EQ(CollageService::sanitizeFileName("a.b*c?é"), "a_b_c__");

  service_.createNewProject("My collage: 3/4", kSize, 1, 1);
  struct Case {
    std::optional<QString> suggested;
    QString expected;
  };
  for (const Case& c : {Case{std::nullopt, "My_collage__3_4_collage.png"}, Case{QString(""), "_collage.png"},
                        Case{QString("קולאז׳ חדש"), "קולאז׳_חדש_collage.png"}}) {
    SaveFileRequest seen;
    collagetest::ScopedSaveDialog dialog(std::nullopt, &seen);
    await(service_.exportToPng(50, 50, c.suggested));
    EXPECT_EQ(seen.fileName, c.expected);
    EXPECT_EQ(seen.defaultSuffix, "png");
  }
}

TEST_F(CollageExport, CaptionsRunInTheirOwnTextsDirection) {
  // The full stop ends each line: on the right of English, on the left of
  // Hebrew; each line of a two-line caption in its own direction, under
  // either interface language.
  struct Case {
    QString text;
    const char* view;
    QList<bool> leftInkIsStop;  // of each line
  };
  const Case cases[] = {
      {"Hi.", "caption_english", {false}},
      {"שלום.", "caption_hebrew", {true}},
      {"Hi.\nשלום.", "caption_english_hebrew", {false, true}},
      {"שלום.\nHi.", "caption_hebrew_english", {true, false}},
  };
  for (const bool english : {false, true}) {
    AppLocale::setEnglish(english);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(english ? "English, " : "Hebrew, ") + c.view);
      start(1, 1, 0, 0, 0);
      service_.addTextItem(c.text);
      service_.updateTextItem(service_.selectedText()->copyWith({.fontSizeFrac = 0.25, .colorValue = 0xFF000000u}));
      const QImage image = exportPicture({300, 200}, QString::fromLatin1(c.view) + (english ? "_en" : "_he"));
      // 50-pixel letters, lines 55 apart, the block centred on y = 100.
      const double lineHeight = 55;
      for (qsizetype line = 0; line < c.leftInkIsStop.size(); ++line) {
        SCOPED_TRACE(line);
        const double middle = 100 + (double(line) - double(c.leftInkIsStop.size() - 1) / 2) * lineHeight;
        // The ink of the leftmost column that has any on this line.
        int top = -1, bottom = -1;
        for (int x = 0; x < image.width() && top < 0; ++x) {
          for (int y = int(middle - lineHeight / 2); y < int(middle + lineHeight / 2); ++y) {
            if (qRed(image.pixel(x, y)) >= 128) continue;
            if (top < 0) top = y;
            bottom = y;
          }
        }
        ASSERT_GE(top, 0) << "the line is drawn";
        // A full stop sits low on the line, letters reach above its middle.
        if (c.leftInkIsStop[line]) {
          EXPECT_GT(top, middle + 2);
          EXPECT_LT(bottom - top, 12);
        } else {
          EXPECT_LT(top, middle - 5);
          EXPECT_GT(bottom - top, 20);
        }
      }
    }
  }
  AppLocale::setEnglish(false);
}

TEST_F(CollageExport, EditsAndClosingDuringAnExportMissItsSnapshot) {
  start(1, 1, 0, 0, 0);
  place(0, 0, solid("r", {40, 40}, Qt::red));
  const QString out = dir_.filePath("snapshot.png");
  collagetest::ScopedSaveDialog dialog(out);
  QCoro::Task<Result<CollageService::Exported>> running = service_.exportToPng(60, 60);
  service_.removePhotoFromCell(0, 0);
  service_.closeCurrentProject();
  EXPECT_EQ(await(std::move(running)), Result<CollageService::Exported>(Success(CollageService::Exported{out, {}})));
  EXPECT_TRUE(near(QImage(out).pixel(30, 30), Qt::red));
}
