// Picture buffer turns and EXIF orientation: stored pictures come out upright.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/hostile_pictures.h"
#include "tests/tilepress/picture_fixtures.h"
#include "tilepress/exif_orientation.h"
#include "tilepress/page_image.h"
#include "tilepress/picture_codec.h"

using fixtures::Colour;
using tilepress::PageImage;

namespace {

// An upright picture of 3 × 2 blocks of 16 pixels, each block its own colour,
// so that every turn and mirror gives a different arrangement.
constexpr int kBlock = 16;
const Colour kBlocks[2][3] = {{{230, 20, 20}, {20, 200, 20}, {20, 20, 230}},
                              {{230, 230, 20}, {20, 220, 220}, {220, 20, 220}}};

PageImage uprightPicture() {
  PageImage p = fixtures::solid(3 * kBlock, 2 * kBlock, {0, 0, 0});
  for (int by = 0; by < 2; ++by) {
    for (int bx = 0; bx < 3; ++bx) fixtures::fillRect(p, bx * kBlock, by * kBlock, kBlock, kBlock, kBlocks[by][bx]);
  }
  return p;
}

// The picture a camera stores for the upright picture `u` when it records
// `orientation` (the EXIF definition, written out independently of the code).
PageImage storedFor(const PageImage& u, int orientation) {
  const int w = u.width(), h = u.height();
  const bool swapped = orientation >= 5;
  PageImage s = fixtures::solid(swapped ? h : w, swapped ? w : h, {0, 0, 0});
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) {
      int ux = x, uy = y;
      switch (orientation) {
        case 2: ux = w - 1 - x; break;
        case 3: ux = w - 1 - x; uy = h - 1 - y; break;
        case 4: uy = h - 1 - y; break;
        case 5: ux = y; uy = x; break;
        case 6: ux = w - 1 - y; uy = x; break;
        case 7: ux = w - 1 - y; uy = h - 1 - x; break;
        case 8: ux = y; uy = h - 1 - x; break;
        default: break;
      }
      std::memcpy(s.pixel(x, y), u.pixel(ux, uy), 4);
    }
  }
  return s;
}

void expectBlocks(const PageImage& image) {
  ASSERT_EQ(image.width(), 3 * kBlock);
  ASSERT_EQ(image.height(), 2 * kBlock);
  for (int by = 0; by < 2; ++by) {
    for (int bx = 0; bx < 3; ++bx) {
      const std::uint8_t* p = image.pixel(bx * kBlock + kBlock / 2, by * kBlock + kBlock / 2);
      const Colour want = kBlocks[by][bx];
      EXPECT_NEAR(p[0], want.r, 6) << "block " << bx << "," << by;
      EXPECT_NEAR(p[1], want.g, 6) << "block " << bx << "," << by;
      EXPECT_NEAR(p[2], want.b, 6) << "block " << bx << "," << by;
    }
  }
}

std::filesystem::path dirOf(const QTemporaryDir& d) { return d.path().toStdString(); }

}  // namespace

TEST(PageImage, QuarterTurnsMoveCornersAndSwapSizes) {
  PageImage p = fixtures::solid(3, 2, {0, 0, 0});
  p.pixel(0, 0)[0] = 1;  // top-left
  p.pixel(2, 1)[0] = 2;  // bottom-right
  PageImage cw = fixtures::solid(3, 2, {0, 0, 0});
  std::memcpy(cw.data(), p.data(), p.byteCount());
  ASSERT_TRUE(tilepress::rotateClockwise(cw));
  EXPECT_EQ(cw.width(), 2);
  EXPECT_EQ(cw.height(), 3);
  EXPECT_EQ(cw.pixel(1, 0)[0], 1);  // top-left ends at the top-right
  EXPECT_EQ(cw.pixel(0, 2)[0], 2);
  ASSERT_TRUE(tilepress::rotateCounterClockwise(cw));
  EXPECT_EQ(0, std::memcmp(cw.data(), p.data(), p.byteCount()));

  tilepress::mirrorRows(p);
  EXPECT_EQ(p.pixel(2, 0)[0], 1);
  EXPECT_EQ(p.pixel(0, 1)[0], 2);
  tilepress::reversePixels(p);
  EXPECT_EQ(p.pixel(0, 1)[0], 1);
  EXPECT_EQ(p.pixel(2, 0)[0], 2);
}

TEST(PictureOrientation, JpegWithEachExifOrientationLoadsUpright) {
  QTemporaryDir dir;
  const PageImage upright = uprightPicture();
  for (int orientation = 1; orientation <= 8; ++orientation) {
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(testing::Message() << "orientation " << orientation << (bigEndian ? " MM" : " II"));
      const auto path = dirOf(dir) / ("o" + std::to_string(orientation) + (bigEndian ? "mm" : "ii") + ".jpg");
      fixtures::writeFile(path, fixtures::withExifOrientation(
                                     fixtures::encodeJpeg(storedFor(upright, orientation)), orientation, bigEndian));
      EXPECT_EQ(tilepress::readExifOrientation(path.string()), orientation);
      const auto loaded = tilepress::loadOrientedPicture(path.string());
      ASSERT_TRUE(loaded);
      expectBlocks(*loaded);
    }
  }
}

TEST(PictureOrientation, OnlyJpegSegmentsCount) {
  QTemporaryDir dir;
  const PageImage upright = uprightPicture();
  // A PNG whose bytes carry an Exif block still counts as upright.
  const auto png = dirOf(dir) / "exif.png";
  fixtures::writePng(png, upright);
  std::string bytes;
  {
    std::ifstream in(png, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  fixtures::writeFile(png, bytes + fixtures::exifSegment(6, false));
  EXPECT_EQ(tilepress::readExifOrientation(png.string()), 1);
  const auto loaded = tilepress::loadOrientedPicture(png.string());
  ASSERT_TRUE(loaded);
  expectBlocks(*loaded);

  // An Exif block beyond the first 64 KiB is not looked for.
  const std::string jpeg = fixtures::encodeJpeg(upright);
  std::string padding = "\xFF\xE2\xFF\xFF";  // an APP2 segment of the largest length first
  padding.append(65533, 'x');
  const std::string late = jpeg.substr(0, 2) + padding + fixtures::exifSegment(6, false) + jpeg.substr(2);
  EXPECT_EQ(tilepress::exifOrientationFromBytes(reinterpret_cast<const std::uint8_t*>(late.data()), 65536), 1);
  const auto latePath = dirOf(dir) / "late.jpg";
  fixtures::writeFile(latePath, late);
  EXPECT_EQ(tilepress::readExifOrientation(latePath.string()), 1);
}

TEST(PictureOrientation, DamagedExifBlocksCountAsUpright) {
  const std::string soi = "\xFF\xD8";
  const std::string good = fixtures::exifSegment(6, false);
  auto orientationOf = [](const std::string& b) {
    return tilepress::exifOrientationFromBytes(reinterpret_cast<const std::uint8_t*>(b.data()), b.size());
  };
  ASSERT_EQ(orientationOf(soi + good), 6);
  EXPECT_EQ(orientationOf(soi + fixtures::exifSegment(9, false)), 1);
  EXPECT_EQ(orientationOf(soi + fixtures::exifSegment(0, true)), 1);
  // Every truncation of the block is safe and finds nothing it cannot see.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    const int found = orientationOf(soi + good.substr(0, cut));
    EXPECT_TRUE(found == 1 || found == 6) << cut;
  }
  // A directory offset and an entry count that point past the block.
  std::string farDirectory = good;
  farDirectory[2 + 2 + 6 + 4] = '\xF0';
  EXPECT_EQ(orientationOf(soi + farDirectory), 1);
  std::string manyEntries = good;
  manyEntries[2 + 2 + 6 + 8] = '\xFF';
  manyEntries[2 + 2 + 6 + 9] = '\xFF';
  EXPECT_EQ(orientationOf(soi + manyEntries), 6);  // the first entry is whole
  std::string shortLength = good;
  shortLength[3] = 1;  // segment length below 2
  shortLength[2] = 0;
  EXPECT_EQ(orientationOf(soi + shortLength), 1);
  // Fill bytes before a marker, and a later Exif segment after one without the tag.
  EXPECT_EQ(orientationOf(soi + "\xFF" + good), 6);
  EXPECT_EQ(orientationOf(std::string("\xFF\xD8\xFF\xDA\x00\x02", 6) + good), 1);
  EXPECT_EQ(orientationOf(std::string("\x89PNG") + good), 1);
}

TEST(PictureOrientation, UnreadablePicturesAreNone) {
  QTemporaryDir dir;
  const auto damaged = dirOf(dir) / "damaged.jpg";
  const std::string jpeg = fixtures::encodeJpeg(uprightPicture());
  fixtures::writeFile(damaged, jpeg.substr(0, 20));
  EXPECT_FALSE(tilepress::loadOrientedPicture(damaged.string()));
  EXPECT_FALSE(tilepress::loadOrientedPicture((dirOf(dir) / "missing.jpg").string()));
  EXPECT_EQ(tilepress::readExifOrientation((dirOf(dir) / "missing.jpg").string()), 1);
}

// A picture stored without compression whose file ends before its pixels is
// damaged: left out, as a damaged JPEG is, rather than decoded with its
// missing part black.
TEST(PictureOrientation, PicturesWhoseFilesEndBeforeTheirPixelsAreNone) {
  QTemporaryDir dir;
  for (const hostile::ShortOfPixels& kind : hostile::kShortOfPixels) {
    SCOPED_TRACE(kind.kind);
    // Within what one decode here may take.
    const hostile::ShortOfPixels picture{kind.kind, 3000, 2000};
    const auto path = dirOf(dir) / (std::string("short.") + kind.kind);
    ASSERT_TRUE(hostile::writeShortOfPixels(QString::fromStdString(path.string()), picture));
    EXPECT_FALSE(tilepress::loadOrientedPicture(path.string()));
  }
}
