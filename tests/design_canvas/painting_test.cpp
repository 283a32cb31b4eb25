// The paint routine of a design: every element kind, text outlines, vector
// tints, background, grid, template picture, element boxes and path rules.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSvgRenderer>

#include "app/features/frame_designer/presentation/design_asset_path.h"
#include "app/features/frame_designer/presentation/design_canvas_painter.h"
#include "tests/design_canvas/canvas_test_support.h"

using namespace canvastest;

namespace {

// Paints designs straight into an image, without a canvas or service. A test loads its files into
// `pictures` first, builds a project, and checks single pixels of the result.
class PaintingTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString data = dir.filePath("data");
  DesignPictures pictures;

  DesignProject project(const QList<DesignerElement>& elements, QSizeF size = {100, 100}) {
    DesignProject p = DesignProject::create(QStringLiteral("p"), plainTemplate(QStringLiteral("t"), size));
    // Adding returns a changed copy of the project, so the result must be assigned back.
    for (const DesignerElement& e : elements) p = p.addElement(e);
    return p;
  }
  DesignCanvasPainter painter(const DesignProject& p) {
    DesignCanvasPainter painter;
    painter.project = p;
    // The painter only points to the fixture's pictures, so it must not outlive the fixture.
    painter.pictures = &pictures;
    painter.dataFolder = data;
    return painter;
  }
  // The design at `scale` device pixels per template pixel on a transparent picture.
  static QImage render(const DesignCanvasPainter& painter, double scale = 1) {
    const QSizeF size = painter.project.frameTemplate.size * scale;
    QImage image(size.toSize(), QImage::Format_ARGB32);
    // Whatever the painter leaves out keeps alpha 0, which is how a missing background is
    // recognised.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The painter goes on working in template pixels. At scale 4, image pixel 240 is template
    // position 60.
    p.scale(scale, scale);
    painter.paint(p);
    return image;
  }
  void addPicture(const QString& path) {
    // Stored under the resolved local path, so a relative asset path and its full path in the data
    // folder mean the same entry.
    pictures.pictures.insert(DesignAssetPath::localPath(path, data),
                             DesignPictures::decodePicture(DesignAssetPath::localPath(path, data)));
  }
  void addVector(const QString& path) {
    pictures.vectors.insert(DesignAssetPath::localPath(path, data),
                            DesignPictures::readVector(DesignAssetPath::localPath(path, data), nullptr));
  }
  static int count(const QImage& image, QRgb color, int tolerance = 8) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += near(image.pixel(x, y), color, tolerance);
    return n;
  }
};

TEST_F(PaintingTest, EveryElementKindDrawsInItsBox) {
  // A 10 x 5 blue picture as a file (fills its 40 x 40 box) and as an asset
  // (kept at its own size, centred); a 20 x 10 red-and-blue drawing contained.
  const QString file = writePng(dir.filePath("blue.png"), {10, 5}, kBlue);
  writePng(data + "/assets/blue.png", {10, 5}, kBlue);
  const QString svg = writeSvg(dir.filePath("halves.svg"), 20, 10);
  addPicture(file);
  addPicture("assets/blue.png");
  addVector(svg);
  const QImage image = render(painter(project({
      shape("s", {10, 10, 20, 20}, kGreen),
      DesignerElement::imageElement("f", file, {50, 10}, {40, 40}, 1),
      DesignerElement::imageElement("a", "assets/blue.png", {50, 60}, {40, 40}, 2),
      DesignerElement::svgElement("v", {10, 60}, {30, 30}, svg, 3),
  })));
  // The points follow from the boxes. The file picture becomes 40 x 20 and spans 20 to 40 down, so
  // y = 15 is above it. The asset picture covers 65 to 75 across, so x = 55 is beside it. The
  // drawing becomes 30 x 15 and starts at y = 67.5, so y = 63 is above it.
  const struct {
    const char* what;
    QPoint at;
    QRgb color;
  } cases[] = {
      {"shape", {20, 20}, kGreen},
      {"beside the shape", {35, 20}, kWhite},
      {"file picture, stretched to the box width", {52, 30}, kBlue},
      {"above the contained file picture", {70, 15}, kWhite},
      {"asset picture at its own size", {70, 80}, kBlue},
      {"beside the asset picture", {55, 80}, kWhite},
      {"drawing's left half", {15, 75}, kRed},
      {"drawing's right half", {35, 75}, kBlue},
      {"above the contained drawing", {25, 63}, kWhite},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(near(image.pixel(c.at), c.color)) << c.what << ": " << std::hex << image.pixel(c.at);
  }
}

TEST_F(PaintingTest, ElementsDrawInZOrderAndTurnAboutTheirCentre) {
  // The box spans 20 to 80 across and 45 to 55 down. Turned it spans 45 to 55 across and 20 to 80
  // down, so (50, 25) is blue, while (25, 50), inside the box only before turning, stays white.
  DesignerElement turned = shape("turned", {20, 45, 60, 10}, kBlue, 5);
  turned.rotation = M_PI / 2;  // stands upright through (50, 50)
  // The higher element is listed first, so drawing in list order would put the red square on top.
  const QImage image = render(painter(project({turned, shape("under", {40, 40, 20, 20}, kRed, 1)})));
  EXPECT_TRUE(near(image.pixel(50, 25), kBlue));
  EXPECT_TRUE(near(image.pixel(50, 50), kBlue)) << "the higher zIndex is on top whatever the list order";
  // Inside the red square, which starts at 40, but left of the upright bar, which starts at 45.
  EXPECT_TRUE(near(image.pixel(42, 50), kRed));
  EXPECT_TRUE(near(image.pixel(25, 50), kWhite));
}

TEST_F(PaintingTest, TextOutlineShowsOnlyWithAWidthAboveZero) {
  DesignerElement words = text("t", {0, 0}, "HOH", {200, 100}, 70);
  // A negative width must act like none.
  for (double width : {0.0, -2.0, 6.0}) {
    words.strokeWidth = width;
    const QImage image = render(painter(project({words}, {200, 100})));
    // The black letters must be there in every case, so that an outline cannot pass by replacing
    // them. The wide tolerance also counts smoothed edge pixels.
    EXPECT_GT(count(image, 0xFF000000, 40), 100) << width;
    EXPECT_EQ(count(image, kRed, 40) > 50, width > 0) << width;
  }
}

TEST_F(PaintingTest, VectorTintKeepsOwnColoursWhenOpaqueAndPaintsEveryCoveredPixelBelow) {
  const QString svg = writeSvg(dir.filePath("halves.svg"), 20, 20);
  addVector(svg);
  DesignerElement v = DesignerElement::svgElement("v", {0, 0}, {100, 100}, svg, 0);
  // The element still has the colour it was made with, so the drawing's own red and blue halves
  // come through.
  const QImage own = render(painter(project({v})));
  EXPECT_TRUE(near(own.pixel(25, 50), kRed));
  EXPECT_TRUE(near(own.pixel(75, 50), kBlue));

  v.color = 0x8000FF00;  // half-transparent green over the white background
  const QImage tinted = render(painter(project({v})), 2);
  // Alpha 0x80 lets 127 of 255 parts of the white through, so red and blue end at 0x7F while green
  // stays full. Both halves must give this same colour: a tint laid over the drawing's own colours
  // would leave them different.
  const QRgb expected = qRgb(0x7F, 0xFF, 0x7F);
  // At scale 2 these are template points (25, 50) and (75, 50), the same two as in the untinted
  // picture.
  EXPECT_TRUE(near(tinted.pixel(50, 100), expected, 3)) << std::hex << tinted.pixel(50, 100);
  EXPECT_TRUE(near(tinted.pixel(150, 100), expected, 3)) << std::hex << tinted.pixel(150, 100);
}

TEST_F(PaintingTest, BackgroundGridAndSelectionBorderFollowTheirSwitches) {
  DesignerElement selected = shape("s", {60, 60, 20, 20}, kGreen);
  selected.isSelected = true;
  DesignCanvasPainter p = painter(project({selected}));
  p.showBackground = false;
  // Grid and selection have not been switched on yet, so this also checks that they are off by
  // default, even though the element is marked as selected.
  QImage image = render(p, 4);
  EXPECT_EQ(qAlpha(image.pixel(150, 150)), 0) << "no background: transparent";
  EXPECT_EQ(qAlpha(image.pixel(81, 30)), 0) << "no grid line";
  // At scale 4 this is template point (60, 60.25), on the left edge of the box, where the border
  // would run.
  EXPECT_TRUE(near(image.pixel(240, 241), kGreen)) << "no selection border";

  p.showBackground = true;
  p.showGrid = true;
  p.showSelection = true;
  image = render(p, 4);
  EXPECT_TRUE(near(image.pixel(150, 150), kWhite));
  // Image column 80 is template position 20, and column 90 below is 22.5, clear of the line.
  EXPECT_FALSE(near(image.pixel(80, 30), kWhite, 4)) << "grid line at x = 20";
  EXPECT_TRUE(near(image.pixel(90, 30), kWhite)) << "between grid lines";
  EXPECT_TRUE(near(image.pixel(240, 241), 0xFF000000, 60)) << "selection border over the box's edge";
}

TEST_F(PaintingTest, TemplatePictureIsStretchedOverTheTemplate) {
  // One row of four pixels over 100 x 300: each covers 25 template pixels across and the full
  // height. The last one is blue, so the corner at (95, 295) shows that both directions are
  // stretched without keeping the proportions.
  pictures.templateImage = QImage(QSize(4, 1), QImage::Format_ARGB32);
  pictures.templateImage.fill(kRed);
  pictures.templateImage.setPixel(3, 0, kBlue);
  const QImage image = render(painter(project({}, {100, 300})));
  EXPECT_TRUE(near(image.pixel(5, 5), kRed));
  EXPECT_TRUE(near(image.pixel(95, 295), kBlue));
}

TEST_F(PaintingTest, ElementBoxSizes) {
  // The expected text sizes are measured with the same font lookup that the tested call gets, so
  // they hold whatever fonts the machine has.
  const DesignText::FontLookup fonts;
  const double lineHeight = DesignText(text("x", {}, "x"), fonts).firstLineSize().height();
  const double helloWidth = DesignText(text("x", {}, "Hello"), fonts).firstLineSize().width();
  const struct {
    const char* what;
    DesignerElement element;
    QSizeF box;
  } cases[] = {
      {"stored size", shape("a", {0, 0, 30, 40}, kRed), {30, 40}},
      {"drawing without a size", DesignerElement::svgElement("b", {}, {0, 0}, "x.svg", 0), {50, 50}},
      {"picture with one side 0", DesignerElement::imageElement("c", "x.png", {}, {0, 10}, 0), {50, 50}},
      {"automatic text", text("d", {}, "Hello"), {helloWidth, lineHeight}},
      {"only the first line counts", text("e", {}, "Hello\nHello Hello Hello"), {helloWidth, lineHeight}},
      {"empty text: 10 wide", text("f", {}, ""), {10, lineHeight}},
      {"tiny text: at least 10 x 10", text("g", {}, ".", {0, 0}, 4), {10, 10}},
  };
  // One side of 0 is enough to make a stored size count as missing, as the picture of 0 x 10
  // shows.
  for (const auto& c : cases) {
    const QSizeF box = DesignCanvasPainter::computeElementWidgetSize(c.element, fonts);
    EXPECT_NEAR(box.width(), c.box.width(), 0.01) << c.what;
    EXPECT_NEAR(box.height(), c.box.height(), 0.01) << c.what;
  }
  // Were the word narrower than the minimum of 10, the automatic text cases would not show that
  // the width is really measured.
  EXPECT_GT(helloWidth, 10);
}

TEST(DesignAssetPathTest, FilesAndAssets) {
  // A file URL is decoded, so %20 becomes a space. A drive letter counts only with a slash or
  // backslash after it, which makes "C:" a plain asset name joined to the data folder.
  const struct {
    QString path;
    bool isFile;
    QString local;
  } cases[] = {
      {"file:///tmp/a%20b.png", true, "/tmp/a b.png"},
      {"/home/op/heart.svg", true, "/home/op/heart.svg"},
      {"C:\\Users\\op\\heart.png", true, "C:\\Users\\op\\heart.png"},
      {"d:/x.svg", true, "d:/x.svg"},
      {"C:", false, "/data/C:"},
      {"assets/images/frame_portrait.png", false, "/data/assets/images/frame_portrait.png"},
      {"heart.png", false, "/data/heart.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DesignAssetPath::isFilePath(c.path), c.isFile) << c.path.toStdString();
    EXPECT_EQ(DesignAssetPath::localPath(c.path, "/data"), c.local) << c.path.toStdString();
  }
}

TEST(DesignPicturesTest, UnreadableSourcesGiveNothing) {
  QTemporaryDir dir;
  // A failed read shows only in the result: a null image, a null drawing or an empty size.
  EXPECT_TRUE(DesignPictures::decodePicture(dir.filePath("missing.png")).isNull());
  EXPECT_TRUE(DesignPictures::decodePicture(writeFile(dir.filePath("bad.png"), "not a picture")).isNull());
  EXPECT_EQ(DesignPictures::readVector(writeFile(dir.filePath("bad.svg"), "<svg"), nullptr), nullptr);
  EXPECT_EQ(DesignPictures::readVector(dir.filePath("missing.svg"), nullptr), nullptr);
  // Larger than the export needs: decoded at a longer side of 6000.
  const QImage big = DesignPictures::decodePicture(writePng(dir.filePath("big.png"), {7000, 100}, kRed));
  // The height follows the longer side: 100 x 6000 / 7000 = 85.7, rounded to 86.
  EXPECT_EQ(big.size(), QSize(6000, 86));
  // Decoded smaller than its file, it is laid out at the file's size.
  EXPECT_EQ(big.deviceIndependentSize().width(), 7000);
  // The 86 rows stand for 86 x 7000 / 6000 = 100.3 in the layout, hence the tolerance.
  EXPECT_NEAR(big.deviceIndependentSize().height(), 100, 1);  // its height rounded when scaled
  // The second argument bounds the decode and keeps the proportions, so a tenth of the width gives
  // a tenth of the height.
  EXPECT_EQ(DesignPictures::decodePicture(dir.filePath("big.png"), {700, 700}).size(), QSize(700, 10));
  // The file's own size is reported, without the limit of 6000 that decoding applies.
  EXPECT_EQ(DesignPictures::readPictureSize(dir.filePath("big.png")), QSize(7000, 100));
  EXPECT_EQ(DesignPictures::readPictureSize(dir.filePath("bad.png")), std::nullopt);
}

}  // namespace
