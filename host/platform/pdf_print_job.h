// Writes page pictures into one PDF, one per sheet: turned to the sheet,
// gamma-corrected, scaled to fit the printable area and centred on it. A JPEG
// page that needs no gamma goes into the file as it is (the pages the preview
// showed, not a second rendering of them); other pages are decoded, corrected
// and encoded once.
#pragma once

#include <QRect>
#include <QSize>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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

// What a JPEG file's frame header says; none when the bytes are no JPEG.
struct JpegFrame {
  int width = 0, height = 0, components = 0, precision = 0;
};
std::optional<JpegFrame> readJpegFrame(const std::string& bytes);

class PdfPrintJob {
 public:
  PdfPrintJob(const std::string& pdfPath, const SheetGeometry& sheet, double gammaFactor, int dpi = 600);
  ~PdfPrintJob();
  PdfPrintJob(const PdfPrintJob&) = delete;
  PdfPrintJob& operator=(const PdfPrintJob&) = delete;

  // Adds one sheet with the picture; false (and no sheet) when it cannot be
  // read. With `expectedSha256` (hexadecimal) a file whose content has
  // another SHA-256 is refused as well, with *changed set: the bytes checked
  // are the bytes drawn.
  bool addPage(const std::string& imagePath, std::string* error = nullptr, const std::string& expectedSha256 = {},
               bool* changed = nullptr);
  // Ends the document. False when nothing could be written.
  bool finish();

  int pageCount() const { return static_cast<int>(pageObjects_.size()); }
  // Whether writing the file failed because the disk had no room for it.
  bool noSpace() const;

 private:
  // Starts object `number` at the current position.
  void beginObject(int number);
  // Whether the file is still being written; keeps the errno of the first failure.
  bool writing();
  int newObject() { return nextObject_++; }

  std::ofstream out_;
  bool landscape_;
  int dpi_;
  double pageWidthPt_, pageHeightPt_;  // the medium
  int physicalHeight_ = 0;             // the medium's height in device pixels
  QRect printable_;                    // in device pixels of the upright sheet
  std::optional<base::PrintGammaTable> gamma_;
  std::vector<std::uint64_t> offsets_;  // by object number; 0: not written
  std::vector<int> pageObjects_;
  int nextObject_ = 4;  // 1 catalogue, 2 page tree, 3 document information
  bool finished_ = false;
  int writeError_ = 0;
};

}  // namespace host::platform
