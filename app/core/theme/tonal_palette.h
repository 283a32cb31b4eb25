// Tones of one hue and colourfulness, from black (tone 0) to white (tone 100).
//
// A tone is the CIE L* lightness; hue and chroma are CIE LCh(ab). A colour that
// the sRGB gamut cannot show at that tone loses chroma until it fits, as in the
// tonal palettes of Material Design 3.
#pragma once

#include <QColor>

class TonalPalette {
 public:
  TonalPalette(double hueDegrees, double chroma) : hue_(hueDegrees), chroma_(chroma) {}
  // The hue and chroma of an opaque colour.
  static TonalPalette fromColor(const QColor& color);

  QColor tone(double lightness) const;
  double hue() const { return hue_; }
  double chroma() const { return chroma_; }

 private:
  double hue_;
  double chroma_;
};
