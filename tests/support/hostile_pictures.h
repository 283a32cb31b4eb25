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

// A picture stored without compression whose header claims `width` ×
// `height` pixels while its file holds 1000 bytes of them: a file cut short;
// or a JPEG of a small photo whose frame header claims that size. Each claims
// no more than the program decodes, so only what is missing refuses it: a
// grey or two-colour picture of 16000 x 16000 would be too large.
struct ShortOfPixels {
  const char* kind;
  int width;
  int height;
};
// BMP with its usual header and with the oldest one, TIFF of RGB and, in the
// other byte order, of grey, binary PBM, PGM and PPM, a PPM in text, a PGM
// whose header runs to the file's end, and a baseline and a progressive JPEG.
inline constexpr ShortOfPixels kShortOfPixels[] = {
    {"bmp", 16000, 16000},  {"bmp-core", 16000, 16000}, {"tiff", 16000, 16000},
    {"tiff-mm", 8000, 8000}, {"pbm", 8000, 8000},        {"pgm", 8000, 8000},
    {"ppm", 16000, 16000},  {"ppm-text", 16000, 16000}, {"pgm-header", 8000, 8000},
    {"jpeg", 16000, 16000}, {"jpeg-progressive", 14000, 14000}};

bool writeShortOfPixels(const QString& path, const ShortOfPixels& picture);

// A whole, valid 16-bit grey PNG of `width` × `height` black pixels: its few
// compressed bytes inflate to twice width × height bytes and more.
bool writeInflatingPng(const QString& path, int width, int height);

}  // namespace hostile
