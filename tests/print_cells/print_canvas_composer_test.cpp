// The print cell composer: framing, effects, border and frame picture on
// generated photos with known colour regions.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>

#include "app/core/framing/framing_geometry.h"
#include "app/features/effects/rendering/pixel_effects.h"
#include "app/features/effects/rendering/print_canvas_composer.h"
#include "app/features/effects/rendering/stroke_utils.h"
#include "app/features/effects/rendering/transform_mapper.h"
#include "tests/core/core_test_util.h"
#include "tests/print_cells/cell_test_support.h"
#include "tests/support/lined_picture.h"

namespace {

using celltest::kBlue;
using celltest::kGreen;
using celltest::kRed;
using celltest::kYellow;
using celltest::pixelNear;

// Composes on a worker and returns the decoded cell.
QImage composeCell(PrintCanvasComposer& composer, CellComposeRequest request, QSize* decoded = nullptr) {
  // The request is taken by value and moved on, so a test can pass its own `r`, change a field
  // afterwards and compose again.
  const Result<ComposedCell> cell = coretest::await(composer.compose(std::move(request)));
  EXPECT_TRUE(cell.isSuccess()) << (cell.isFailure() ? cell.error()->message.toStdString() : "");
  // A failed compose is recorded with its message and gives a null image, so callers that go on to
  // read pixels first assert the size.
  if (cell.isFailure()) return {};
  EXPECT_EQ(cell.value().format, QByteArray("jpeg"));
  // The size the photo was decoded at comes back through the optional pointer, for tests that
  // check the decode as well as the picture.
  if (decoded) *decoded = cell.value().decodedSize;
  return celltest::decode(cell.value().bytes);
}

// The photo goes in as PNG, which is lossless, so its colours reach the composer exactly. With
// JPEG quality 100 on the way out, the small tolerances in pixelNear are enough. Fields not set
// here keep the defaults of CellComposeRequest.
CellComposeRequest request(QSize cell, const QImage& photo) {
  CellComposeRequest r;
  r.cellWidth = cell.width();
  r.cellHeight = cell.height();
  r.jpegQuality = 100;
  r.source = celltest::encode(photo, "png");
  return r;
}

// Sends one pixel through PixelEffects::applyColorMatrix, so the expected colour has the same
// arithmetic as that function and the tests need no hand-computed values.
QColor afterMatrix(QColor colour, const ColorMatrix& m) {
  QImage one(1, 1, QImage::Format_ARGB32);
  one.setPixelColor(0, 0, colour);
  return PixelEffects::applyColorMatrix(one, m).pixelColor(0, 0);
}

class PrintCanvasComposerTest : public ::testing::Test {
 protected:
  PrintCanvasComposer composer{2};
};

// Quadrant photos are red, green, blue and yellow from top left to bottom right, so four samples
// tell a shift, a turn and its direction apart.
TEST_F(PrintCanvasComposerTest, PhotoLandsAsFramed) {
  struct Sample {
    QPoint at;
    QColor colour;
  };
  struct Case {
    const char* name;
    QSize photo;
    QSize cell;
    bool rotated = false;
    double scale = 1;
    QPointF offset;
    std::optional<QSizeF> viewport;
    double degrees = 0;
    std::vector<Sample> samples;
  };
  // In the zoom and pan case the cell is twice the viewport, so 37.5 becomes 75 and the upright
  // colour boundary moves from x 150 to 225. The samples at 200 and 250 lie 25 pixels to either
  // side of it; without the pan both would be on the right half.
  const std::vector<Case> cases = {
      {"cover fit", {400, 300}, {400, 300}, false, 1, {}, {}, 0,
       {{{100, 75}, kRed}, {{300, 75}, kGreen}, {{100, 225}, kBlue}, {{300, 225}, kYellow}}},
      // A landscape photo in a portrait cell turns clockwise: its top left goes top right.
      {"quarter turn", {400, 300}, {300, 400}, true, 1, {}, {}, 0,
       {{{75, 100}, kBlue}, {{225, 100}, kRed}, {{225, 300}, kGreen}, {{75, 300}, kYellow}}},
      // Zoom 2, panned 37.5 viewport pixels right in a half-size viewport: the
      // photo's middle moves 75 cell pixels right.
      {"zoom and pan", {300, 400}, {300, 400}, false, 2, {37.5, 0}, QSizeF(150, 200), 0,
       {{{200, 100}, kRed}, {{250, 100}, kGreen}, {{200, 300}, kBlue}, {{250, 300}, kYellow}}},
      {"straightened 90", {300, 300}, {300, 300}, false, 1, {}, {}, 90,
       {{{75, 75}, kBlue}, {{225, 75}, kRed}, {{225, 225}, kGreen}, {{75, 225}, kYellow}}},
      // Turned 45° clockwise about the middle: what was top left is now on top.
      {"straightened 45", {300, 300}, {300, 300}, false, 1, {}, {}, 45,
       {{{150, 60}, kRed}, {{240, 150}, kGreen}, {{150, 240}, kYellow}, {{60, 150}, kBlue}}},
  };
  for (const Case& c : cases) {
    CellComposeRequest r = request(c.cell, celltest::quadrants(c.photo.width(), c.photo.height()));
    r.rotated = c.rotated;
    r.scale = c.scale;
    r.offset = c.offset;
    r.viewport = c.viewport;
    r.imageRotationDeg = c.degrees;
    const QImage cell = composeCell(composer, r);
    // Stops the test on a wrong or null cell before the samples below read pixels from it.
    ASSERT_EQ(cell.size(), c.cell) << c.name;
    for (const Sample& s : c.samples) EXPECT_TRUE(pixelNear(cell, s.at.x(), s.at.y(), s.colour, 6)) << c.name;
  }
}

TEST_F(PrintCanvasComposerTest, FramingFollowsTheSharedFramingModule) {
  // Zoomed, panned, straightened, turned, with an external border: every
  // sample not near a colour boundary has the colour the framing module maps to it.
  const QSize photo(400, 300);
  const int W = 300, H = 400;
  CellComposeRequest r = request({W, H}, celltest::quadrants(photo.width(), photo.height()));
  r.rotated = true;
  r.scale = 1.7;
  r.offset = {12, -20};
  r.viewport = QSizeF(150, 200);
  r.imageRotationDeg = 12;
  r.effects = ImageEffectsModel().setEffect(EffectType::stroke, 0.5);
  QSize decoded;
  const QImage cell = composeCell(composer, r, &decoded);
  // The mapping below starts from decoded pixels while the colours are looked up in photo pixels,
  // so the two sizes must be equal for the comparison to hold.
  ASSERT_EQ(decoded, photo);

  // Border width in cell pixels: stroke 0.5 × viewport width 150 × 0.1 is 7.5 on the screen, and
  // the stroke scale carries it to the cell. At a scale of 2, as the cell is to the viewport here,
  // that makes 15.
  const double m = 0.5 * 150 * 0.1 * StrokeUtils::computeStrokeScale(QSizeF(W, H), r.viewport, true);
  // Framing is worked out in the photo's own upright position, so the cell's sides swap here and
  // the border comes off both ends of each. With a border of 15 the box is 370 × 270.
  const QSizeF box(H - 2 * m, W - 2 * m);  // turned
  framing::Framing framed;
  framed.photo = QSizeF(decoded);
  framed.cell = box;
  framed.area = box;
  framed.scale = r.scale;
  framed.rotationDeg = r.imageRotationDeg;
  framed.offset = TransformMapper::mapUiOffsetToCanvas(*r.viewport, true, box.width(), box.height(), r.offset.x(),
                                                       r.offset.y(), 0.5);
  const framing::Placement placement = framing::place(framed, framing::kInPrint);
  // QTransform products apply from left to right: photo to box, the box's middle to the origin, a
  // quarter turn clockwise, then out to the cell's middle. The turn must come between the two
  // moves, or it would swing the picture about a corner.
  const QTransform toCell = placement.photoToArea(QSizeF(decoded), box) *
                            QTransform::fromTranslate(-box.width() / 2, -box.height() / 2) *
                            QTransform().rotate(90) * QTransform::fromTranslate(W / 2.0, H / 2.0);
  const QTransform toPhoto = toCell.inverted();

  // Counts the samples really compared, so that the skips below can't leave the test passing with
  // almost nothing checked.
  int checked = 0;
  for (int y = 5; y < H; y += 10) {
    for (int x = 5; x < W; x += 10) {
      // Samples within 4 pixels of the border's inner edge are not judged, since the colours blend
      // there. With a border of 15, x = 5 must be white, x = 15 is passed over and x = 25 goes on
      // to the photo check.
      if (x < m + 4 || y < m + 4 || x > W - m - 4 || y > H - m - 4) {
        if (x < m - 4 || y < m - 4 || x > W - m + 4 || y > H - m + 4) {
          EXPECT_TRUE(pixelNear(cell, x, y, Qt::white, 6)) << x << "," << y;  // the border
        }
        continue;
      }
      // The half pixel takes the sample at the pixel's centre, which is then mapped back to the
      // photo.
      const QPointF p = toPhoto.map(QPointF(x + 0.5, y + 0.5));
      // Close to the lines between quadrants and to the photo's edges, resampling and JPEG mix
      // neighbouring colours, so no single colour can be expected.
      const bool nearEdge = std::abs(p.x() - photo.width() / 2.0) < 4 || std::abs(p.y() - photo.height() / 2.0) < 4 ||
                            p.x() < 4 || p.y() < 4 || p.x() > photo.width() - 4 || p.y() > photo.height() - 4;
      if (nearEdge) continue;
      EXPECT_TRUE(pixelNear(cell, x, y, celltest::quadrantAt(p.x(), p.y(), photo.width(), photo.height()), 8))
          << x << "," << y;
      ++checked;
    }
  }
  // The grid has 30 × 40 = 1200 samples. A border of 15 leaves 26 × 36 = 936 inside it, and those
  // near a colour boundary come off that.
  EXPECT_GT(checked, 800);
}

// Compares the whole JPEG byte for byte, so even a slight resampling at 0.005 degrees would show.
TEST_F(PrintCanvasComposerTest, AngleUpToAHundredthOfADegreeIsNoAngle) {
  CellComposeRequest r = request({300, 200}, celltest::quadrants(300, 200));
  const Result<ComposedCell> flat = coretest::await(composer.compose(r));
  r.imageRotationDeg = 0.005;
  const Result<ComposedCell> tiny = coretest::await(composer.compose(r));
  ASSERT_TRUE(flat.isSuccess() && tiny.isSuccess());
  EXPECT_EQ(flat.value().bytes, tiny.value().bytes);
}

// The photo is one flat colour, so framing and scaling can't alter the sampled pixel and any
// change comes from the effects.
TEST_F(PrintCanvasComposerTest, EffectsChangePixelsAsTheirMatricesSay) {
  const QColor base(100, 150, 200);
  struct Case {
    const char* name;
    ImageEffectsModel effects;
  };
  const std::vector<Case> cases = {
      {"none", ImageEffectsModel()},
      {"brightness", ImageEffectsModel().setEffect(EffectType::brightness, 0.6)},
      {"contrast", ImageEffectsModel().setEffect(EffectType::contrast, 0.5)},
      {"saturation", ImageEffectsModel().setEffect(EffectType::saturation, 0.1)},
      {"grayscale", ImageEffectsModel().setEffect(EffectType::grayscale, 1)},
      {"hue", ImageEffectsModel().setEffect(EffectType::hue, 0.25)},
      {"temperature", ImageEffectsModel().setEffect(EffectType::temperature, 0.6)},
      {"tint", ImageEffectsModel().setEffect(EffectType::wbTint, -0.5)},
      {"shadows and highlights",
       ImageEffectsModel().setEffect(EffectType::shadow, 0.5).setEffect(EffectType::highlight, -0.5)},
      {"negative exposure", ImageEffectsModel().setEffect(EffectType::exposure, -40)},
      {"positive exposure", ImageEffectsModel().setEffect(EffectType::exposure, 60)},
      {"exposure then contrast",
       ImageEffectsModel().setEffect(EffectType::exposure, 30).setEffect(EffectType::contrast, 0.3)},
  };
  for (const Case& c : cases) {
    CellComposeRequest r = request({120, 120}, celltest::solid(240, 240, base));
    r.effects = c.effects;
    const QImage cell = composeCell(composer, r);
    ASSERT_FALSE(cell.isNull()) << c.name;

    // Positive exposure is the tone curve on the photo; the rest is the print matrix.
    QColor expected = base;
    // The tone curve goes first and the matrix second, and the order matters: the "exposure then
    // contrast" case sets both. Where the builder gives no matrix, the colour stays as the curve
    // left it.
    const double amount = ColorMatrixBuilder::exposureAmount(c.effects.getEffect(EffectType::exposure));
    if (amount > 0) {
      const ToneTable table = PixelEffects::exposureToneTable(amount);
      expected = QColor(table[base.red()], table[base.green()], table[base.blue()]);
    }
    if (const auto matrix = ColorMatrixBuilder::createPrintCellMatrix(c.effects)) expected = afterMatrix(expected, *matrix);
    EXPECT_TRUE(pixelNear(cell, 60, 60, expected, 3)) << c.name;
  }
}

TEST_F(PrintCanvasComposerTest, SharpeningAndBlurWorkOnEdges) {
  // Grey 80 on the left half, 180 on the right.
  QImage step(400, 200, QImage::Format_RGB32);
  step.fill(QColor(80, 80, 80));
  // The temporary painter ends with this statement, so the drawing is finished before the image is
  // encoded.
  QPainter(&step).fillRect(200, 0, 200, 200, QColor(180, 180, 180));

  CellComposeRequest r = request({400, 200}, step);
  r.effects = ImageEffectsModel().setEffect(EffectType::sharpness, 1);
  QImage cell = composeCell(composer, r);
  // The edge lies between columns 199 and 200. Unsharpened they would be about 80 and 180, so
  // these limits ask for an overshoot of more than 20 on both sides, while column 300, far from
  // the edge, must stay flat.
  EXPECT_GT(qGray(cell.pixel(200, 100)), 200);  // overshoot on the bright side
  EXPECT_LT(qGray(cell.pixel(199, 100)), 60);   // and on the dark side
  EXPECT_TRUE(pixelNear(cell, 300, 100, QColor(180, 180, 180), 3));

  // A new effects model replaces the old one, so the sharpening does not carry over into the blur
  // check.
  r.effects = ImageEffectsModel().setEffect(EffectType::blur, 1);
  cell = composeCell(composer, r);
  // The middle between 80 and 180 is 130. The blurred pixel must fall near it and clearly below
  // its former 180, while columns 50 and 350 are too far away to change.
  EXPECT_GT(qGray(cell.pixel(200, 100)), 110);
  EXPECT_LT(qGray(cell.pixel(200, 100)), 170);
  EXPECT_TRUE(pixelNear(cell, 50, 100, QColor(80, 80, 80), 3));
  EXPECT_TRUE(pixelNear(cell, 350, 100, QColor(180, 180, 180), 3));
}

TEST_F(PrintCanvasComposerTest, BorderScalesFromTheScreenToTheCell) {
  // stroke 1 framed in a 200 × 300 viewport, printed 1000 × 1500: a 100-pixel band.
  CellComposeRequest r = request({1000, 1500}, celltest::solid(100, 150, kGreen));
  r.viewport = QSizeF(200, 300);
  // The band comes from 1 × 200 × 0.1 = 20 viewport pixels, times 5 from viewport to cell. The
  // stroke colour is written as ARGB, here opaque red.
  r.effects = ImageEffectsModel().setEffect(EffectType::stroke, 1).setEffect(EffectType::strokeColor, 0xFFFF0000u);
  QImage cell = composeCell(composer, r);
  for (QPoint band : {QPoint(50, 750), QPoint(950, 750), QPoint(500, 50), QPoint(500, 1450)})
    EXPECT_TRUE(pixelNear(cell, band.x(), band.y(), QColor(255, 0, 0), 6)) << band.x() << "," << band.y();
  // These points lie 10 pixels inside the band on all four sides, so a border only slightly too
  // wide fails.
  for (QPoint inside : {QPoint(110, 750), QPoint(890, 750), QPoint(500, 110), QPoint(500, 1390)})
    EXPECT_TRUE(pixelNear(cell, inside.x(), inside.y(), kGreen, 6)) << inside.x() << "," << inside.y();

  // Without a viewport the base is 200 pixels at scale 1; colour 0 is white.
  r = request({400, 400}, celltest::solid(100, 100, kGreen));
  // 0.5 × 200 × 0.1 gives a band of 10 pixels, so column 5 is border and column 16 is already
  // photo.
  r.effects = ImageEffectsModel().setEffect(EffectType::stroke, 0.5).setEffect(EffectType::strokeColor, 0);
  cell = composeCell(composer, r);
  EXPECT_TRUE(pixelNear(cell, 5, 200, Qt::white, 4));
  EXPECT_TRUE(pixelNear(cell, 16, 200, kGreen, 6));
}

TEST_F(PrintCanvasComposerTest, FramePictureCoversTheCellAndShowsThePhotoThroughItsCentre) {
  QImage frame(300, 400, QImage::Format_ARGB32);
  frame.fill(Qt::transparent);
  {
    QPainter p(&frame);
    // Source mode replaces pixels, alpha included. With the default mode, filling with transparent
    // would change nothing and the frame would have no hole.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(0, 0, 300, 400, QColor(100, 100, 100));
    p.fillRect(40, 40, 220, 320, Qt::transparent);
  }
  CellComposeRequest r = request({300, 400}, celltest::solid(300, 400, kGreen));
  r.framePngBytes = celltest::encode(frame, "png");
  QImage cell = composeCell(composer, r);
  EXPECT_TRUE(pixelNear(cell, 150, 200, kGreen, 4));
  EXPECT_TRUE(pixelNear(cell, 15, 200, QColor(100, 100, 100), 4));

  // The print's frame colour adjustment: brightness 0.2 adds 33.15 to each channel.
  r.frameColorMatrix = ColorMatrixBuilder::createFrameColorMatrix(0.2, 0, 0);
  cell = composeCell(composer, r);
  // 100 + 33.15 rounds to 133 in the frame, while the photo in the hole keeps its green: the
  // matrix acts on the frame alone.
  EXPECT_TRUE(pixelNear(cell, 15, 200, QColor(133, 133, 133), 2));
  EXPECT_TRUE(pixelNear(cell, 150, 200, kGreen, 4));

  // A turned photo turns its frame too: the frame's left band is on top.
  QImage band(400, 300, QImage::Format_ARGB32);
  band.fill(Qt::transparent);
  QPainter(&band).fillRect(0, 0, 40, 300, kRed);
  // A fresh request drops the frame bytes and the colour matrix set above, so the frame now comes
  // from the path.
  r = request({300, 400}, celltest::solid(400, 300, kGreen));
  r.rotated = true;
  QTemporaryDir dir;
  const QString path = dir.filePath("band.png");
  ASSERT_TRUE(celltest::writeFile(path, celltest::encode(band, "png")));
  r.framePngPath = path;
  cell = composeCell(composer, r);
  // The band is 40 pixels wide, so once turned it covers rows 0 to 39. An unturned frame would be
  // red at (15, 200), and one turned the other way red at (150, 385).
  EXPECT_TRUE(pixelNear(cell, 150, 15, kRed, 6));
  EXPECT_TRUE(pixelNear(cell, 15, 200, kGreen, 6));
  EXPECT_TRUE(pixelNear(cell, 150, 385, kGreen, 6));

  // A frame that is missing or not a picture is left out.
  r.framePngPath = dir.filePath("missing.png");
  cell = composeCell(composer, r);
  // composeCell also expects success, so an unusable frame must neither fail the cell nor leave a
  // trace in it.
  EXPECT_TRUE(pixelNear(cell, 150, 15, kGreen, 6));
  r.framePngBytes = QByteArray("not a picture");
  cell = composeCell(composer, r);
  EXPECT_TRUE(pixelNear(cell, 150, 15, kGreen, 6));
}

TEST_F(PrintCanvasComposerTest, QualityIsClampedAndBadInputFails) {
  CellComposeRequest r = request({200, 150}, celltest::quadrants(400, 300));
  // Changes the shared request but passes a copy to the composer, so the calls differ in quality
  // alone.
  auto bytesAt = [&](int quality) {
    r.jpegQuality = quality;
    return coretest::await(composer.compose(r)).value().bytes;
  };
  EXPECT_EQ(bytesAt(0), bytesAt(1));
  EXPECT_EQ(bytesAt(150), bytesAt(100));
  EXPECT_LT(bytesAt(1).size(), bytesAt(100).size());

  r.source = "not a picture";
  const Result<ComposedCell> undecodable = coretest::await(composer.compose(r));
  ASSERT_TRUE(undecodable.isFailure());
  EXPECT_EQ(undecodable.error()->kind, AppError::Kind::Image);

  // A cell with no width must come back as a failure, even though the photo itself is good.
  r = request({0, 150}, celltest::quadrants(40, 30));
  EXPECT_TRUE(coretest::await(composer.compose(r)).isFailure());
}

// A banner and a strip print as sharp as the whole photo, cover-fitted into
// the cell, allows: the side that must fill the cell decides the decode size.
TEST_F(PrintCanvasComposerTest, ExtremeShapesPrintAsSharpAsTheWholePhoto) {
  struct Case {
    QSize photo;
    bool rotated;  // a landscape photo goes into the portrait cell turned
  };
  // The 20000 × 200 banner must be enlarged 8.86 times to fill a height of 1772, so about 267 of
  // its columns show. A decode sized by its long side would lose rows that the print needs.
  for (const Case& c : {Case{{20000, 200}, true}, Case{{200, 20000}, false}, Case{{4000, 3000}, true}}) {
    SCOPED_TRACE(std::to_string(c.photo.width()) + " x " + std::to_string(c.photo.height()));
    const QImage full = testutil::linedPicture(c.photo);
    CellComposeRequest r = request({1772, 2362}, full);
    r.rotated = c.rotated;
    QSize decoded;
    const QImage cell = composeCell(composer, r, &decoded);
    ASSERT_EQ(cell.size(), QSize(1772, 2362));
    EXPECT_LE(qint64(decoded.width()) * decoded.height(), PrintCanvasComposer::kMaxDecodePixels);
    // The decoded shape may differ from the photo's by 1% at most, which leaves room for rounding
    // to whole pixels.
    EXPECT_NEAR(double(decoded.width()) / decoded.height() * c.photo.height() / c.photo.width(), 1.0, 0.01)
        << decoded.width() << " x " << decoded.height();

    // The reference is drawn upright into the swapped cell and turned afterwards, matching the
    // composer's clockwise quarter turn.
    QImage expected = testutil::coverDrawn(full, c.rotated ? QSize(2362, 1772) : QSize(1772, 2362));
    if (c.rotated) expected = expected.transformed(QTransform().rotate(90));
    EXPECT_GE(testutil::psnr(cell, expected), 30.0);
  }
}

TEST(PrintCanvasComposerDecodeSize, TwiceTheFillingSideWithinThePhotoAndTheCap) {
  struct Case {
    QSizeF box;  // the photo's box, turned with the photo
    double scale;
    double degrees;
    QSize photo;
    QSize expected;
  };
  // Straightened by 10 degrees, the side that fills grows by cos + sin × the box's aspect.
  const double zoom10 = std::cos(10 * M_PI / 180) + std::sin(10 * M_PI / 180) * 1181.0 / 886.0;
  // The factor is about 1.216, so 1772 rows become 2155.2, rounded up to 2156, and the 4:3 width
  // is 2875.
  const int height10 = int(std::ceil(886 * 2 * zoom10));
  // For 8000 × 6000 the height needs slightly more scale than the width, 886 / 6000 against 1181 /
  // 8000, so it decides: 1772 rows and 2362.67 columns, rounded to 2363. For the 5:1 photo the
  // need is about 4310 rows, more than its 4000, so the whole 80 MP is wanted and the cap shrinks
  // it.
  const std::vector<Case> cases = {
      {{1181, 886}, 1, 0, {8000, 6000}, {2363, 1772}},  // the height fills: twice 886
      {{1181, 886}, 0.5, 0, {8000, 6000}, {2363, 1772}},  // zooming out decodes as at 1
      {{1181, 886}, 1, 10, {16000, 12000}, {int(std::lround(height10 * 4 / 3.0)), height10}},
      {{2362, 1772}, 1, 0, {20000, 200}, {20000, 200}},  // a banner whole: its height fills
      {{1772, 2362}, 1, 0, {200, 20000}, {200, 20000}},  // a strip whole: its width fills
      {{2362, 1772}, 1, 10, {20000, 4000}, {17887, 3577}},  // 5:1 at its height's need, within 64 MP
      {{2362, 1772}, 3, 0, {800, 600}, {800, 600}},       // never larger than the photo
      {{2362, 1772}, 3, 10, {8660, 5773}, {8660, 5773}},  // a 50 MP photo whole
      {{2362, 1772}, 3, 0, {12000, 9000}, {9237, 6928}},  // 108 MP: within 64 MP
  };
  for (const Case& c : cases) {
    const QSize got = PrintCanvasComposer::decodeSize(c.box, c.scale, c.degrees, c.photo);
    EXPECT_EQ(got, c.expected) << c.photo.width() << "x" << c.photo.height();
    EXPECT_LE(qint64(got.width()) * got.height(), PrintCanvasComposer::kMaxDecodePixels);
  }
}

TEST_F(PrintCanvasComposerTest, FiftyMegapixelPhotoAtMaximumZoomStaysWithinThePhotoAndTheCap) {
  QImage big(8660, 5773, QImage::Format_RGB32);
  big.fill(kBlue);
  // The rectangle's middle is (4330, 2886.5), exactly the photo's, so zoom, turn and straightening
  // about the middle all keep it at the cell's centre.
  QPainter(&big).fillRect(3000, 2000, 2660, 1773, kYellow);
  CellComposeRequest r;
  r.cellWidth = 1772;
  r.cellHeight = 2362;
  r.rotated = true;
  r.scale = 3;
  r.imageRotationDeg = 10;
  r.jpegQuality = 90;
  r.source = celltest::encode(big, "jpeg", 60);
  // Frees about 200 MB of raw pixels before composing, as the encoded bytes are all the request
  // needs.
  big = QImage();
  QSize decoded;
  const QImage cell = composeCell(composer, r, &decoded);
  ASSERT_EQ(cell.size(), QSize(1772, 2362));
  EXPECT_LE(decoded.width(), 8660);
  EXPECT_LE(decoded.height(), 5773);
  EXPECT_LE(qint64(decoded.width()) * decoded.height(), PrintCanvasComposer::kMaxDecodePixels);
  // Zoomed 3 times into the middle: the yellow rectangle fills the cell's centre.
  EXPECT_TRUE(pixelNear(cell, 886, 1181, kYellow, 10));
}

}  // namespace
