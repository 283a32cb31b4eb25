// Reducing a decoded picture where Qt's own reduction goes wrong.
//
// Reduced by more than half in Qt's reader, a 16-bit picture's half-clear
// parts come out half as opaque and a paletted one's fully opaque; 8-bit ones
// keep their alpha. Such pictures are decoded whole and reduced here instead:
//
//   const bool own = !pictures::reducesWell(reader.imageFormat());
//   if (!own) reader.setScaledSize(size);
//   QImage image = reader.read();
//   if (own) image = pictures::reducedThrough8Bit(std::move(image), size);
#pragma once

#include <QImage>
#include <QSize>

namespace pictures {

// Whether Qt's reader reduces pictures it decodes in `format` well.
bool reducesWell(QImage::Format format);

// `image` scaled smoothly to `size` through an 8-bit format, in place where
// Qt converts so. A null picture: no memory for it.
QImage reducedThrough8Bit(QImage image, QSize size);

}  // namespace pictures
