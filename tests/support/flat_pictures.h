// Whole, valid photos of a phone's or a camera's full size (tens to hundreds
// of megapixels) that are written in moments: one flat grey, so their coded
// data is tiny while their decoders do the work of a real photo that size.
#pragma once

#include <QString>

namespace flat {

struct Jpeg {
  int width = 0;
  int height = 0;
  // A first scan of every block's average, then one scan per colour.
  bool progressive = false;
  // Colour at full resolution, as some cameras' finest setting writes it;
  // else at half the width and height, as most cameras and phones do.
  bool fullColour = false;
};

// A grey JPEG, written directly: a few megabytes for 200 megapixels.
bool writeJpeg(const QString& path, const Jpeg& picture);

// A grey HEIC (one HEVC picture through libheif), of 8 bits a sample or
// more (10: a phone's HDR photo).
bool writeHeic(const QString& path, int width, int height, int bitDepth = 8);

// A grey PNG of 8-bit RGB (`greySamples`: of 8-bit grey), not interlaced,
// written directly: a megabyte for 256 megapixels.
bool writePng(const QString& path, int width, int height, bool greySamples = false);

}  // namespace flat
