// Reading a grey PNG reduced, row by row, holding only the reduced picture.
//
// Qt's reader reduces only the PNGs it reads into 32-bit pixels while it reads
// them; an 8-bit grey one it reads whole, then converts and scales it: a
// 16000 x 16000 grey PNG took 1.5 GB for a thumbnail. This reads it as the
// 32-bit ones are read:
//
//   if (pictures::isPlainGreyPng(device)) image = pictures::readGreyPngReduced(device, size);
#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>

namespace pictures {

// Whether the PNG that `device` reads from its start is of 8-bit grey
// samples, not interlaced: one that readGreyPngReduced reads. The device is
// left where it was.
bool isPlainGreyPng(QIODevice& device);

// The picture that `device` reads from its start, reduced to `size` by the
// average of the pixels each one covers, as opaque 32-bit pixels. Null when
// it is no such PNG, is damaged or cut short, or `size` is empty or larger
// than the picture.
QImage readGreyPngReduced(QIODevice& device, QSize size);

}  // namespace pictures
