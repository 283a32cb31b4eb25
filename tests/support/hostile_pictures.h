// Small picture files whose headers claim huge sizes, as a damaged or hostile
// file may: a few hundred bytes that promise hundreds of megapixels.
#pragma once

#include <QByteArray>
#include <QString>

namespace hostile {

// `format` is "png", "tiff", "gif" or "bmp": a picture of that format whose
// header claims `width` × `height` pixels and whose data holds almost none of
// them.
bool writeSizeClaim(const QString& path, const QByteArray& format, int width, int height);

// A whole, valid grey PNG of `width` × `height` black pixels: its few
// compressed bytes inflate to width × height bytes and more.
bool writeInflatingPng(const QString& path, int width, int height);

}  // namespace hostile
