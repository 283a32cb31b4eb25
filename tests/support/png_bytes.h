// The bytes of a PNG of 8-bit samples, not interlaced, written directly, a
// row at a time, for the pictures tests make at sizes Qt would not write.
#pragma once

#include <QByteArray>
#include <vector>

#include <zlib.h>

namespace pngbytes {

inline void putBig32(QByteArray& b, quint32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.append(char((v >> shift) & 0xff));
}

inline void chunk(QByteArray& png, const char* type, const QByteArray& data) {
  putBig32(png, quint32(data.size()));
  const QByteArray body = QByteArray(type, 4) + data;
  png.append(body);
  putBig32(png, quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
}

// A picture claiming `width` × `height` of `colourType` (0 grey, 2 RGB) at
// `bits` a sample whose data holds `rows` copies of `row` (its filter byte
// first); empty on failure.
inline QByteArray repeatedRows(int width, int height, char colourType, const std::vector<Bytef>& row, int rows,
                               int bits = 8) {
  QByteArray header;
  putBig32(header, quint32(width));
  putBig32(header, quint32(height));
  header.append(char(bits)).append(colourType).append(QByteArray(3, '\0'));  // deflate, no filter, no interlace
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return {};
  QByteArray data;
  std::vector<Bytef> out(1 << 20);
  for (int y = 0; y <= rows; ++y) {
    const bool last = y == rows;
    z.next_in = const_cast<Bytef*>(row.data());
    z.avail_in = last ? 0 : uInt(row.size());
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      data.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", data);
  chunk(png, "IEND", {});
  return png;
}

}  // namespace pngbytes
