// The saved frame picture: its size for every template, what it draws and
// leaves transparent, the built-in template pictures, and its file name.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QFont>

#include "app/core/localization/app_locale.h"
#include "app/core/services/picture_encoder.h"
#include "app/features/frame_designer/services/frame_png_export.h"
#include "tests/design_canvas/canvas_test_support.h"
#include "tests/support/clear_pictures.h"
#include "tests/support/picture_density.h"
#include "tests/support/tagged_pictures.h"

using namespace canvastest;

namespace {

const QString kDataFolder = QStringLiteral(STICKORA_BIN_DIR "/data");

DesignText::FontLookup defaultFonts() {
  return [](const QString&, int, bool) { return QFont(); };
}

FrameTemplate builtIn(FrameTemplateType type) {
  for (const FrameTemplate& t : FrameTemplate::getDefaultTemplates()) {
    if (t.type == type) return t;
  }
  return {};
}

TEST(FramePngExportTest, OutputSizeFollowsTheTemplateAlone) {
  const struct {
    const char* what;
    QSizeF templateSize;
    QSize expected;
  } cases[] = {
      {"portrait", builtIn(FrameTemplateType::portrait).size, {4500, 6000}},
      {"landscape", builtIn(FrameTemplateType::landscape).size, {6000, 4500}},
      {"polaroid", builtIn(FrameTemplateType::polaroid).size, {4800, 6000}},
      {"custom 1000 x 750", {1000, 750}, {6000, 4500}},
      {"fractions dropped", {7, 3}, {6000, 2571}},
      {"no size", {0, 0}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FramePngExport::outputSize(c.templateSize), c.expected);
  }
  DesignProject empty = DesignProject::create(QStringLiteral("p"), plainTemplate(QStringLiteral("t"), {0, 0}));
  EXPECT_TRUE(FramePngExport::render(empty, defaultFonts(), kDataFolder).isNull());
}

TEST(FramePngExportTest, TextKeepsItsOwnOrderInEitherLanguage) {
  for (const ExclaimedText& t : exclaimedTexts()) {
    SCOPED_TRACE(t.words.toStdString());
    DesignProject project = DesignProject::create(QStringLiteral("p"), plainTemplate(QStringLiteral("t"), {1000, 250}));
    project = project.addElement(text("t", {100, 50}, t.words));
    AppLocale::setEnglish(false);
    const QImage hebrew = FramePngExport::render(project, defaultFonts(), kDataFolder);
    AppLocale::setEnglish(true);
    const QImage english = FramePngExport::render(project, defaultFonts(), kDataFolder);
    AppLocale::setEnglish(false);
    ASSERT_FALSE(hebrew.isNull());
    EXPECT_TRUE(hebrew == english);
    const auto [left, right] = edgeInkWidths(hebrew, hebrew.rect(), 0);
    EXPECT_LT(t.rightToLeft ? left : right, (t.rightToLeft ? right : left) / 2) << left << " " << right;
  }
}

TEST(FramePngExportTest, BuiltInTemplatesExportTheirBandAroundATransparentOpening) {
  // Band widths: padding × r, each edge sharp (whole pixels).
  const struct {
    FrameTemplateType type;
    QSize size;
    int left, top, right, bottom;
  } cases[] = {
      {FrameTemplateType::portrait, {4500, 6000}, 451, 451, 451, 451},
      {FrameTemplateType::landscape, {6000, 4500}, 451, 451, 451, 451},
      {FrameTemplateType::polaroid, {4800, 6000}, 720, 720, 720, 2640},
  };
  for (const auto& c : cases) {
    const FrameTemplate t = builtIn(c.type);
    SCOPED_TRACE(frameTemplateTypeKey(c.type));
    const QImage image = FramePngExport::render(DesignProject::create(QStringLiteral("p"), t), defaultFonts(),
                                                kDataFolder);
    ASSERT_EQ(image.size(), c.size);
    const int w = c.size.width(), h = c.size.height();
    const int midX = c.left + (w - c.left - c.right) / 2, midY = c.top + (h - c.top - c.bottom) / 2;
    const struct {
      QPoint at;
      QRgb color;
    } pixels[] = {
        {{0, 0}, kWhite},
        {{w - 1, h - 1}, kWhite},
        {{c.left - 1, midY}, kWhite},
        {{c.left, midY}, 0},
        {{w - c.right - 1, midY}, 0},
        {{w - c.right, midY}, kWhite},
        {{midX, c.top - 1}, kWhite},
        {{midX, c.top}, 0},
        {{midX, h - c.bottom - 1}, 0},
        {{midX, h - c.bottom}, kWhite},
        {{midX, midY}, 0},
    };
    for (const auto& p : pixels) {
      SCOPED_TRACE(testing::Message() << p.at.x() << "," << p.at.y());
      EXPECT_EQ(image.pixel(p.at), p.color);
    }
  }
}

TEST(FramePngExportTest, DrawsElementsAtScaleAndNothingElse) {
  // A 1000 x 750 template with a white background colour, grid and selection
  // that the canvas would show: only the elements reach the picture.
  QTemporaryDir dir;
  const QString blue = writePng(dir.filePath("blue.png"), {10, 10}, kBlue);
  DesignProject project = DesignProject::create(QStringLiteral("p"), plainTemplate(QStringLiteral("t"), {1000, 750}));
  DesignerElement line = shape(QStringLiteral("line"), {100, 0, 1, 750}, kRed, 1);
  line.isSelected = true;
  project = project.addElement(line).addElement(
      DesignerElement::imageElement(QStringLiteral("pic"), blue, {500, 300}, {100, 100}, 2));

  const QImage image = FramePngExport::render(project, defaultFonts(), dir.path());
  ASSERT_EQ(image.size(), QSize(6000, 4500));
  // The one-pixel line is six pixels wide at r = 6, with sharp sides.
  for (int x = 600; x < 606; ++x) EXPECT_EQ(image.pixel(x, 2000), kRed) << x;
  EXPECT_EQ(image.pixel(599, 2000), 0u);
  EXPECT_EQ(image.pixel(606, 2000), 0u);
  // The picture element fills (3000, 1800)–(3600, 2400).
  EXPECT_EQ(image.pixel(3300, 2100), kBlue);
  EXPECT_EQ(image.pixel(2990, 2100), 0u);
  // Apart from the two elements every pixel is fully transparent: no
  // background colour, grid lines or selection border.
  const QRect lineArea(600, 0, 6, 4500), pictureArea(3000, 1800, 600, 600);
  int stray = 0;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (row[x] != 0 && !lineArea.contains(x, y) && !pictureArea.contains(x, y)) ++stray;
    }
  }
  EXPECT_EQ(stray, 0);
  // The file says its density rather than the encoder's 96 dpi.
  EXPECT_EQ(testutil::pngDpi(PictureEncoder::encode(image, "png")), (testutil::Density{600, 600}));
}

TEST(FramePngExportTest, APicturesClearPartsShowWhatLiesUnderThemInEveryKindOfFile) {
  // A picture element is part of a frame, not a photo: over a white shape
  // its clear centre is white and its half-clear ring mixed with white;
  // over nothing the frame stays clear there, for the photo to show through.
  QTemporaryDir dir;
  const std::vector<clearpics::Kind> kinds = clearpics::writeKinds(dir.path());
  ASSERT_FALSE(kinds.empty());
  DesignProject project = DesignProject::create(QStringLiteral("p"), plainTemplate(QStringLiteral("t"), {1000, 750}));
  project = project.addElement(shape(QStringLiteral("paper"), {0, 0, 1000, 375}, kWhite, 1));
  const QSizeF size(90, 120);  // the pictures' shape; 540 x 720 at r = 6
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const QString id = QString::number(k);
    const double x = 10 + 120.0 * double(k);
    project = project.addElement(DesignerElement::imageElement("on_" + id, kinds[k].path, {x, 100}, size, 2))
                  .addElement(DesignerElement::imageElement("off_" + id, kinds[k].path, {x, 500}, size, 2));
  }
  const QImage image = FramePngExport::render(project, defaultFonts(), dir.path());
  ASSERT_EQ(image.size(), QSize(6000, 4500));
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const int x = int(std::lround((10 + 120.0 * double(k)) * 6));
    EXPECT_EQ(clearpics::lookAt(image, QRect(x, 600, 540, 720), kinds[k]), "");
    EXPECT_EQ(qAlpha(image.pixel(QRect(x, 3000, 540, 720).center())), 0) << kinds[k].name;
  }
}

// A picture element whose file carries a colour profile is drawn in the
// colours the profile gives; the frame is saved in sRGB, as everything it is
// printed with.
TEST(FramePngExportTest, PicturesTaggedWithAColourProfileAreDrawnInTheirColoursInSrgb) {
  QTemporaryDir dir;
  const std::vector<testutil::TaggedPicture> tagged = testutil::writeTaggedPictures(dir.path().toStdString());
  ASSERT_FALSE(tagged.empty());
  DesignProject project = DesignProject::create(QStringLiteral("p"), plainTemplate(QStringLiteral("t"), {1000, 750}));
  for (std::size_t k = 0; k < tagged.size(); ++k) {
    project = project.addElement(DesignerElement::imageElement(QString::number(k), QString::fromStdString(tagged[k].file),
                                                               {10 + 100.0 * double(k), 100}, {80, 60}, 2));
  }
  const QImage image = FramePngExport::render(project, defaultFonts(), dir.path());
  ASSERT_EQ(image.size(), QSize(6000, 4500));
  EXPECT_TRUE(!image.colorSpace().isValid() || image.colorSpace() == QColorSpace::SRgb);
  for (std::size_t k = 0; k < tagged.size(); ++k) {
    const QColor centre = image.pixelColor(int(std::lround((50 + 100.0 * double(k)) * 6)), 130 * 6);
    const auto& [r, g, b] = tagged[k].expected;
    EXPECT_NEAR(centre.red(), r, 4) << tagged[k].name;
    EXPECT_NEAR(centre.green(), g, 4) << tagged[k].name;
    EXPECT_NEAR(centre.blue(), b, 4) << tagged[k].name;
  }
}

TEST(FramePngExportTest, FileNames) {
  const struct {
    QString in, suggested;
  } names[] = {
      {"פרוייקט דיוקן", "פרוייקט_דיוקן.png"},
      {"my   frame \t two", "my_frame_two.png"},
      {"frame", "frame.png"},
      // Named after a PNG template: the extension is not doubled.
      {"Project myframe8.png", "Project_myframe8.png"},
      {"Project GOLD.PNG", "Project_GOLD.PNG"},
  };
  for (const auto& n : names) EXPECT_EQ(FramePngExport::suggestedFileName(n.in), n.suggested) << n.in.toStdString();

  const struct {
    QString in, out;
  } paths[] = {
      {"/tmp/frame", "/tmp/frame.png"},
      {"/tmp/frame.v2", "/tmp/frame.v2.png"},
      {"/tmp/X.PNG", "/tmp/X.PNG"},
      {"/tmp/x.png", "/tmp/x.png"},
      {"/tmp/xpng", "/tmp/xpng.png"},
  };
  for (const auto& p : paths) EXPECT_EQ(FramePngExport::withPngSuffix(p.in), p.out) << p.in.toStdString();
}

}  // namespace
