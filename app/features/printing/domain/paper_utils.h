// Recognises paper kinds (A4, 6x8 inch, 4x6 inch) by a paper's names or size.
//
// Names come from printer drivers in many forms: "A4", "A4 (210 × 297 mm)",
// "4″×6″", "Photo 4 x 6", and from CUPS as media keywords such as
// "iso_a4_210x297mm", "na_index-4x6_4x6in" or "custom_104x60mm_104x60mm". A
// kind's token therefore counts only as a word of its own: "a4" inside
// "iso_ra4_241x305mm" (RA4) or "a4x3" is not A4, nor is "4x6" inside "104x60".
// Where the names say nothing, the size decides, within 8 mm on each side.
#pragma once

#include <QString>

#include "app/features/printing/models/paper_size_model.h"

class PaperUtils {
 public:
  PaperUtils() = delete;

  // Lower case, "×" as x, only a-z, 0-9, "(" and ")" kept: "A4 (210 × 297 mm)"
  // gives "a4(210x297mm)", "4″×6″" gives "4x6".
  static QString normalizeText(const QString& text);

  // The paper's id or name holds `token` (lower case, for example "a4" or
  // "4x6") as a word of its own: not glued to a letter or digit before it, nor
  // to a digit, a decimal point or a further "x<digit>" after it. Spaces
  // around the x of a size ("4 x 6"), the sign "×" and inch marks do not count.
  static bool paperNameHas(const PaperSizeModel& paper, const QString& token);

  // The paper's short side within 8 mm of shortMm and its long side within
  // 8 mm of longMm (both inclusive).
  static bool matchesPaper(const PaperSizeModel& paper, double shortMm, double longMm);

  static bool isA4Paper(const PaperSizeModel& paper);   // "a4" or 210 × 297
  static bool is6x8Paper(const PaperSizeModel& paper);  // "6x8" or 152.4 × 203.2
  static bool is4x6Paper(const PaperSizeModel& paper);  // "4x6" or 101.6 × 152.4
};
