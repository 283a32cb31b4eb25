// Short texts for paper and picture sizes.
#pragma once

#include <QString>

class SizeFormatters {
 public:
  SizeFormatters() = delete;
  // Whole centimetres, each side rounded down, joined by "×": (210, 297) -> "21×29".
  static QString formatSizeCmRounded(int widthMm, int heightMm);
};
