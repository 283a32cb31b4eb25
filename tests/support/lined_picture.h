// A picture whose placement and sharpness show at once, the photo's full
// decode drawn as a cell shows it, and the peak signal-to-noise ratio between
// two pictures: for tests of how photos of any shape are decoded and placed.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>

namespace testutil {

// Bars of 16 pixels in four colours along the long side, crossed every 8
// pixels by black lines 1 pixel wide in both directions: a picture stretched
// or shifted moves the bars, a blurred one greys the lines.
inline QImage linedPicture(QSize size) {
  static constexpr std::array<QRgb, 4> kBars = {qRgb(230, 60, 50), qRgb(60, 170, 80), qRgb(50, 90, 220),
                                                qRgb(240, 200, 40)};
  QImage image(size, QImage::Format_RGB32);
  const bool wide = size.width() >= size.height();
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const int along = wide ? x : y;
      line[x] = (x % 8 == 0 || y % 8 == 0) ? qRgb(0, 0, 0) : kBars[size_t(along / 16 % 4)];
    }
  }
  return image;
}

// `full` cover-fitted into `box`, zoomed by `scale` about the centre, on
// white: what a cell of that box shows of the photo without a pan. A picture
// drawn smaller is first reduced smoothly, so thin lines average rather than alias.
inline QImage coverDrawn(const QImage& full, QSize box, double scale = 1.0) {
  const double c = std::max(double(box.width()) / full.width(), double(box.height()) / full.height()) * scale;
  const QImage source = c < 1 ? full.scaled(std::max(1, int(std::lround(full.width() * c))),
                                            std::max(1, int(std::lround(full.height() * c))),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               : full;
  QImage out(box, QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.translate(box.width() / 2.0, box.height() / 2.0);
  painter.scale(c * full.width() / source.width(), c * full.height() / source.height());
  painter.drawImage(QPointF(-source.width() / 2.0, -source.height() / 2.0), source);
  return out;
}

// The peak signal-to-noise ratio of the luma (0.299 R + 0.587 G + 0.114 B)
// over `area` (the whole picture when empty), after averaging blocks of
// `block` × `block` pixels in both pictures; 99 for equal pictures. Luma,
// because sharpness shows there and a JPEG halves the colour's resolution.
inline double psnr(const QImage& a, const QImage& b, QRect area = {}, int block = 1) {
  if (area.isEmpty()) area = a.rect();
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  const auto luma = [](QRgb p) { return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p); };
  double squares = 0;
  qint64 samples = 0;
  for (int top = area.top(); top + block <= area.bottom() + 1; top += block) {
    for (int left = area.left(); left + block <= area.right() + 1; left += block) {
      double sum = 0;
      for (int j = top; j < top + block; ++j) {
        const auto* lx = reinterpret_cast<const QRgb*>(x.constScanLine(j));
        const auto* ly = reinterpret_cast<const QRgb*>(y.constScanLine(j));
        for (int i = left; i < left + block; ++i) sum += luma(lx[i]) - luma(ly[i]);
      }
      const double mean = sum / (block * block);
      squares += mean * mean;
      ++samples;
    }
  }
  if (samples == 0 || squares == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (squares / double(samples)));
}

}  // namespace testutil
