// Photos with clear parts in every kind of file that holds them, and a look
// at where such a photo was drawn. Each is 1200 × 1600, green but for a clear
// disc in the centre whose hidden colour bytes are magenta and, around it, a
// half-clear red ring (grey kinds: grey, black and a half-clear black ring).
// A route that drops the alpha shows the hidden magenta or the full red; one
// that lays the photo onto white shows a white centre and a pink ring.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace clearpics {

// Over twice the size most routes draw it at: a photo is scaled down by
// more than half on its way to the screen or a cell.
inline constexpr int kWidth = 1200;
inline constexpr int kHeight = 1600;

struct Kind {
  std::string name;  // "16-bit RGBA PNG"
  QString path;
  QColor body;
  // The ring as it lies on white; none for a kind that holds only clear and
  // opaque pixels (a truecolour PNG's one clear colour).
  std::optional<QColor> ringOnWhite;
};

// Every kind written into `dir`: 8-bit and 16-bit RGBA PNG, grey PNG with
// alpha, a paletted PNG with a clear entry, a truecolour PNG with a clear
// colour, WebP and TIFF with alpha, and HEIF with alpha when the encoder
// takes it. Empty when one cannot be written.
std::vector<Kind> writeKinds(const QString& dir);

// What is wrong with the photo `kind` drawn into `drawn` (turned a quarter or
// not) in `picture`: empty when its centre is white, its ring mixed with
// white and its body there; else what was seen where.
std::string lookAt(const QImage& picture, const QRect& drawn, const Kind& kind);

}  // namespace clearpics
