// Draws page pictures into one PDF, one per sheet: turned to the sheet,
// gamma-corrected, scaled to fit the printable area and centred on it.
#pragma once

#include <QPainter>
#include <QPdfWriter>
#include <QRect>
#include <QSize>
#include <optional>
#include <string>

#include "base/print_gamma.h"

namespace host::platform {

struct SheetGeometry {
  // The medium as the printer takes it, in millimetres, and its unprintable margins.
  double widthMm = 210.0, lengthMm = 297.0;
  double leftMm = 0, rightMm = 0, topMm = 0, bottomMm = 0;
  // Landscape sheets are drawn turned a quarter anticlockwise onto the medium,
  // as a printer does for landscape, so the PDF page always matches the medium.
  bool landscape = false;
};

// The printed rectangle of a picture of `picture` pixels inside a printable
// area of `printable` pixels, relative to the area's top-left corner: scaled
// (up or down) to fit, centred, in whole device pixels.
QRect fitToPrintable(QSize picture, QSize printable);
// A picture is turned a quarter clockwise when it is upright (height >= width)
// and the printable area is not, or the other way round.
bool needsQuarterTurn(QSize picture, QSize printable);

class PdfPrintJob {
 public:
  PdfPrintJob(const std::string& pdfPath, const SheetGeometry& sheet, double gammaFactor, int dpi = 600);
  ~PdfPrintJob();
  PdfPrintJob(const PdfPrintJob&) = delete;
  PdfPrintJob& operator=(const PdfPrintJob&) = delete;

  // Adds one sheet with the picture; false (and no sheet) when it cannot be read.
  bool addPage(const std::string& imagePath, std::string* error = nullptr);
  // Ends the document. False when nothing could be written.
  bool finish();

  int pageCount() const { return pages_; }

 private:
  QPdfWriter writer_;
  QPainter painter_;
  bool landscape_;
  QRect printable_;  // in the coordinates of the upright sheet
  int physicalHeight_ = 0;
  std::optional<base::PrintGammaTable> gamma_;
  int pages_ = 0;
  bool finished_ = false;
};

}  // namespace host::platform
