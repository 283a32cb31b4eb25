// The icon helper: tinted, sharp at the device pixel ratio, parsed and drawn
// once per request, and a visible stand-in for a name the set lacks.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

#include "app/shared/app_icon.h"
#include "tests/support/test_util.h"

namespace {

// A file that can't be opened gives empty bytes, which is how the icon set under test meets a name
// it lacks.
QByteArray readResource(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Coverage {
  int opaque = 0;
  int clear = 0;
  int offColour = 0;  // opaque pixels not in the asked colour
};

Coverage coverage(const QImage& picture, const QColor& colour) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  Coverage c;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (qAlpha(p) == 0) ++c.clear;
      // Half-transparent edge pixels count as neither clear nor opaque, so the soft rim of a shape
      // can't be taken for a wrong colour.
      if (qAlpha(p) != 255) continue;
      ++c.opaque;
      // The mask drops the alpha byte, leaving only red, green and blue to compare.
      if ((p & 0xFFFFFF) != (colour.rgb() & 0xFFFFFF)) ++c.offColour;
    }
  return c;
}

TEST(AppIcon, DrawsAtEachRatioInTheAskedColourOnlyWhereTheShapeIs) {
  const QColor colour(0x1E, 0x88, 0xE5);
  for (const qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    const QPixmap pixmap = IconSet::shared().pixmap("print", IconStyle::filled, colour, 24, ratio);
    EXPECT_EQ(pixmap.size(), QSize(24, 24) * ratio);
    EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
    const Coverage c = coverage(pixmap.toImage(), colour);
    // The limit grows with the area: 100 of 576 pixels at ratio 1, 400 of 2304 at ratio 2.
    EXPECT_GT(c.opaque, 100 * ratio * ratio);
    EXPECT_GT(c.clear, 100 * ratio * ratio) << "a shape, not a filled square";
    EXPECT_EQ(c.offColour, 0);
  }
  // Outlined and filled are different drawings of the same meaning.
  EXPECT_NE(IconSet::shared().pixmap("filter_alt", IconStyle::outlined, Qt::black, 24, 1).toImage(),
            IconSet::shared().pixmap("filter_alt", IconStyle::filled, Qt::black, 24, 1).toImage());
}

TEST(AppIcon, ASecondRequestParsesAndDrawsNothing) {
  int reads = 0;
  // A set of its own, not shared(), so pictures cached by other tests can't hide a read.
  IconSet set([&reads](const QString& path) {
    ++reads;
    return readResource(path);
  });
  const QPixmap first = set.pixmap("print", IconStyle::filled, Qt::red, 20, 2);
  const QPixmap again = set.pixmap("print", IconStyle::filled, Qt::red, 20, 2);
  EXPECT_EQ(reads, 1);
  // Equal cache keys mean both pixmaps share the same data; a second drawing with equal pixels
  // would have another key.
  EXPECT_EQ(first.cacheKey(), again.cacheKey());

  // Another colour, size or ratio is a new picture from the same parsed file.
  const QPixmap blue = set.pixmap("print", IconStyle::filled, Qt::blue, 20, 2);
  const QPixmap larger = set.pixmap("print", IconStyle::filled, Qt::red, 32, 2);
  const QPixmap single = set.pixmap("print", IconStyle::filled, Qt::red, 20, 1);
  EXPECT_EQ(reads, 1);
  EXPECT_NE(blue.cacheKey(), first.cacheKey());
  // Width in device pixels: 32 at ratio 2 is 64, and 20 at ratio 1 stays 20.
  EXPECT_EQ(larger.width(), 64);
  EXPECT_EQ(single.width(), 20);

  // The outlined style is a separate file, hence the second read.
  set.pixmap("print", IconStyle::outlined, Qt::red, 20, 2);
  EXPECT_EQ(reads, 2);
}

TEST(AppIcon, AMissingNameDrawsACrossedBoxAndIsNamedOnce) {
  IconSet set(readResource);
  testing::internal::CaptureStdout();
  const QPixmap first = set.pixmap("no_such_icon", IconStyle::filled, Qt::red, 24, 1);
  // Another ratio needs a new picture, so this request isn't answered by the first one; the
  // message must still appear just once, for the name and not for each drawing.
  const QPixmap again = set.pixmap("no_such_icon", IconStyle::filled, Qt::red, 24, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "AppIcon: no icon :/icons/filled/no_such_icon.svg (add it to app_icons.txt)\n");
  EXPECT_GT(coverage(first.toImage(), Qt::red).opaque, 30);
  EXPECT_EQ(again.size(), QSize(48, 48));
}

TEST(AppIcon, MirroredIsTheDrawingFlippedLeftToRight) {
  const QImage plain = IconSet::shared().pixmap("arrow_back", IconStyle::filled, Qt::black, 24, 1).toImage();
  const QImage mirrored = IconSet::shared().pixmap("arrow_back", IconStyle::filled, Qt::black, 24, 1, true).toImage();
  EXPECT_NE(plain, mirrored);
  // The flip must match pixel for pixel, with no second rendering that could round edges
  // differently.
  EXPECT_EQ(plain.mirrored(true, false), mirrored);
}

TEST(AppIcon, PaintedAndButtonIconsAreSharpAtTheDeviceRatio) {
  QPixmap canvas(40, 40);
  // 40 device pixels at ratio 2 are 20 logical ones, so the 20 by 20 rectangle painted below
  // covers the whole canvas.
  canvas.setDevicePixelRatio(2);
  // A new pixmap has undefined contents; without this fill the comparison below would depend on
  // leftovers.
  canvas.fill(Qt::transparent);
  {
    // The block ends the painter before the canvas is read.
    QPainter painter(&canvas);
    paintAppIcon(painter, "print", QRectF(0, 0, 20, 20), Qt::black);
  }
  const QImage direct = IconSet::shared().pixmap("print", IconStyle::filled, Qt::black, 20, 2).toImage();
  // Images of different formats never compare equal, so both sides are brought to one format
  // first.
  EXPECT_EQ(canvas.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            direct.convertToFormat(QImage::Format_ARGB32_Premultiplied));

  const QIcon icon = appIcon("print", Qt::black, 20);
  EXPECT_EQ(icon.pixmap(QSize(20, 20), 2.0).size(), QSize(40, 40));
  EXPECT_EQ(icon.pixmap(QSize(20, 20), 1.0).size(), QSize(20, 20));
}

TEST(AppIcon, EveryListedIconIsCompiledInWithTheLicence) {
  QFile list(QString::fromStdString((testutil::sourceDir() / "app/shared/app_icons.txt").string()));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
  int listed = 0;
  while (!list.atEnd()) {
    const QString line = QString::fromUtf8(list.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Fatal, because the next line reads both parts: "print filled" is looked up as
    // :/icons/filled/print.svg.
    ASSERT_EQ(parts.size(), 2) << line.toStdString();
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/%1/%2.svg").arg(parts[1], parts[0]))) << line.toStdString();
    ++listed;
  }
  // Without this, an empty list would pass with nothing checked.
  EXPECT_GT(listed, 0);
  EXPECT_TRUE(readResource(QStringLiteral(":/icons/LICENSE")).contains("Apache License"));
}

}  // namespace
