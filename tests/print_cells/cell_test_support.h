// Generated pictures with known colour regions, and colour comparisons, for
// the print-cell suites.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

namespace celltest {

inline const QColor kRed(220, 30, 30);
inline const QColor kGreen(30, 200, 60);
inline const QColor kBlue(30, 60, 220);
inline const QColor kYellow(230, 210, 40);

// Top left red, top right green, bottom left blue, bottom right yellow.
QImage quadrants(int width, int height);
// The quadrant colour at (x, y) of a width × height quadrant picture.
QColor quadrantAt(double x, double y, double width, double height);
QImage solid(int width, int height, QColor colour);

QByteArray encode(const QImage& image, const char* format, int quality = -1);
QImage decode(const QByteArray& bytes);
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Each channel within `tolerance`.
::testing::AssertionResult colourNear(QColor actual, QColor expected, int tolerance);
inline ::testing::AssertionResult pixelNear(const QImage& image, int x, int y, QColor expected, int tolerance) {
  return colourNear(image.pixelColor(x, y), expected, tolerance);
}
// The largest channel difference between two pictures of one size (255 when the sizes differ).
int maxDifference(const QImage& a, const QImage& b);

}  // namespace celltest
