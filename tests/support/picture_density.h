// The density a JPEG or PNG file declares in its header, read from the bytes
// themselves (JFIF APP0 units and density; PNG pHYs), for tests of writers.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cmath>
#include <optional>
#include <ostream>

namespace testutil {

struct Density {
  int x = 0;
  int y = 0;
  bool operator==(const Density&) const = default;
};

inline void PrintTo(const Density& d, std::ostream* os) { *os << d.x << " x " << d.y << " dpi"; }

inline unsigned byteAt(const QByteArray& b, qsizetype i) { return static_cast<unsigned char>(b[i]); }
inline unsigned be16(const QByteArray& b, qsizetype i) { return byteAt(b, i) << 8 | byteAt(b, i + 1); }
inline quint32 be32(const QByteArray& b, qsizetype i) { return be16(b, i) << 16 | be16(b, i + 2); }

// Dots per inch of a JPEG's JFIF segment; none without one or in other units.
inline std::optional<Density> jpegDpi(const QByteArray& b) {
  for (qsizetype i = 2; i + 4 <= b.size() && byteAt(b, i) == 0xFF;) {
    const unsigned marker = byteAt(b, i + 1);
    const qsizetype length = be16(b, i + 2);
    if (marker == 0xE0 && length >= 14 && b.mid(i + 4, 5) == QByteArray("JFIF\0", 5)) {
      if (byteAt(b, i + 11) != 1) return std::nullopt;  // 1: dots per inch
      return Density{int(be16(b, i + 12)), int(be16(b, i + 14))};
    }
    if (marker == 0xDA) break;
    i += 2 + length;
  }
  return std::nullopt;
}

// Dots per inch of a PNG's pHYs chunk (given per metre), rounded; none without one.
inline std::optional<Density> pngDpi(const QByteArray& b) {
  for (qsizetype i = 8; i + 8 <= b.size();) {
    const qsizetype length = be32(b, i);
    if (b.mid(i + 4, 4) == "pHYs" && length == 9 && i + 17 <= b.size()) {
      if (byteAt(b, i + 16) != 1) return std::nullopt;  // 1: per metre
      auto dpi = [](quint32 perMetre) { return int(std::lround(perMetre * 0.0254)); };
      return Density{dpi(be32(b, i + 8)), dpi(be32(b, i + 12))};
    }
    if (b.mid(i + 4, 4) == "IDAT") break;
    i += 12 + length;
  }
  return std::nullopt;
}

inline QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace testutil
