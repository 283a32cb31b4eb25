/*
 * Makes test pictures with known colours and compares the colours that come back. Pictures drawn
 * by quadrants or solid can be encoded, written, read and decoded again, then judged by one pixel
 * with colourNear or as a whole with maxDifference. Both comparisons take the largest difference
 * in red, green or blue and ignore alpha. The functions share no changing state, so they can be
 * called in any order.
 */
#include "tests/print_cells/cell_test_support.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "app/core/services/picture_decoder.h"
#include "app/core/services/picture_encoder.h"

namespace celltest {

QImage quadrants(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  // An odd size gives its extra pixel to the right or bottom part: a width of 5 splits into 2 and
  // 3, so no pixel is left unpainted.
  const int hw = width / 2;
  const int hh = height / 2;
  p.fillRect(0, 0, hw, hh, kRed);
  p.fillRect(hw, 0, width - hw, hh, kGreen);
  p.fillRect(0, hh, hw, height - hh, kBlue);
  p.fillRect(hw, hh, width - hw, height - hh, kYellow);
  return image;
}

QColor quadrantAt(double x, double y, double width, double height) {
  const bool left = x < width / 2;
  const bool top = y < height / 2;
  if (top) return left ? kRed : kGreen;
  return left ? kBlue : kYellow;
}

QImage solid(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

QByteArray encode(const QImage& image, const char* format, int quality) {
  return PictureEncoder::encode(image, format, quality);
}

QImage decode(const QByteArray& bytes) { return PictureDecoder::decode(bytes); }

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // A short write counts as a failure, just like a file that cannot be opened.
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened gives the same empty array as an empty file.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

::testing::AssertionResult colourNear(QColor actual, QColor expected, int tolerance) {
  const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                          std::abs(actual.blue() - expected.blue())});
  if (d <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rgb(" << actual.red() << "," << actual.green() << "," << actual.blue()
                                       << ") is not within " << tolerance << " of rgb(" << expected.red() << ","
                                       << expected.green() << "," << expected.blue() << ")";
}

int maxDifference(const QImage& a, const QImage& b) {
  // 255 is the largest difference a channel can have, so pictures of different sizes fail any
  // smaller limit.
  if (a.size() != b.size()) return 255;
  // One 32-bit format for both lets the rows be read as QRgb below.
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  int worst = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      worst = std::max({worst, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                        std::abs(qBlue(p[col]) - qBlue(q[col]))});
    }
  }
  return worst;
}

}  // namespace celltest
