/*
 * Streams a PDF to disk object by object and keeps in memory only the byte offsets and page
 * numbers that the end of the file needs. The constructor opens the file, works out the printable
 * rectangle and writes the header; addPage then writes an image, a content stream and a page
 * object, and finish adds the page tree, catalogue and cross-reference table. Object numbers 1 to
 * 3 are reserved, so a page can name its parent before that parent is written. Layout is done in
 * device pixels on an upright sheet and turned into points of the medium last.
 */
#include "host/platform/pdf_print_job.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPointF>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <locale>
#include <iterator>

#include "base/whole_file.h"

namespace host::platform {
namespace {

// An inch is 25.4 mm: 210 mm at 600 dpi is 4960.6, rounded to 4961 pixels.
int toPixels(double mm, int dpi) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); }
double toPoints(double mm) { return mm / 25.4 * 72.0; }

// A PDF number: the same in every locale, without trailing zeros.
std::string number(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4).ptr;
  std::string text(buffer, end);
  while (text.back() == '0') text.pop_back();
  // Trimming zeros stops at the point, so 600.0000 becomes "600." and then "600", keeping the
  // zeros of the whole part.
  if (text.back() == '.') text.pop_back();
  // A tiny negative such as -0.00001 rounds to -0.0000 and is trimmed to "-0".
  return text == "-0" ? "0" : text;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

QImage opaqueRgb(const QImage& picture) {
  if (!picture.hasAlphaChannel()) return picture.convertToFormat(QImage::Format_RGB32);
  // Transparent parts print as paper white.
  QImage out(picture.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, picture);
  return out;
}

// Changes the picture in place. The cast to QRgb needs 32-bit pixels, so the picture has to go
// through opaqueRgb first.
void applyGamma(QImage& picture, const base::PrintGammaTable& table) {
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = line[x];
      line[x] = qRgba(table[qRed(c)], table[qGreen(c)], table[qBlue(c)], qAlpha(c));
    }
  }
}

// A JPEG the PDF reader can take as it is: 8-bit grey or colour, baseline,
// extended or progressive, with its size in the frame header.
bool passesThrough(const JpegFrame& frame) {
  return frame.precision == 8 && (frame.components == 1 || frame.components == 3) && frame.width > 0 &&
         frame.height > 0;
}

// Where the picture's unit square (PDF image space: x right, y up, the
// picture's first row at the top) lands on the page, in points: the six
// numbers of the "cm" operator.
struct Affine {
  double a, b, c, d, e, f;
};

// An affine map is fixed by three points, so the corners (0,0), (1,0) and (0,1) are mapped and
// their differences give the matrix. At 72 dpi, an unturned 100 x 200 picture placed at (10,20) in
// its own size on a portrait page 842 points high has its lower left corner at (10,622), which
// gives 100 0 0 200 10 622.
Affine placement(QSize picture, bool turned, QRect placed, bool landscape, int physicalHeight, double pageHeightPt,
                 int dpi) {
  const double W = picture.width(), H = picture.height();
  const double k = 72.0 / dpi;
  const auto map = [&](double s, double t) {
    const double u = s * W, v = (1 - t) * H;  // picture pixels, y down
    // A quarter turn clockwise: the top row becomes the right column.
    const double p = turned ? H - v : u, q = turned ? u : v;
    // A turned picture swaps its sides, so p runs over its height and q over its width; dividing
    // by the swapped sizes keeps both within the placed rectangle.
    const double w = turned ? H : W, h = turned ? W : H;
    double x = placed.x() + p * placed.width() / w;  // the upright sheet, in device pixels
    double y = placed.y() + q * placed.height() / h;
    if (landscape) {  // the upright sheet's top edge lies on the medium's left edge
      // The sheet's left edge (x = 0) lands on the medium's bottom (y = physicalHeight), and its
      // top edge (y = 0) on the medium's left.
      const double onMediumX = y, onMediumY = physicalHeight - x;
      x = onMediumX;
      y = onMediumY;
    }
    // Device rows count down from the top, PDF points up from the bottom.
    return QPointF(x * k, pageHeightPt - y * k);
  };
  const QPointF origin = map(0, 0), right = map(1, 0), up = map(0, 1);
  return {right.x() - origin.x(), right.y() - origin.y(), up.x() - origin.x(),
          up.y() - origin.y(),    origin.x(),             origin.y()};
}

}  // namespace

// The smaller of the two scales makes both sides fit: 1000 x 2000 in 4000 x 6000 allows 4 and 3,
// takes 3, and gives 3000 x 6000 at x = 500, y = 0. An empty size on either side gives an empty
// rectangle instead of a division by zero.
QRect fitToPrintable(QSize picture, QSize printable) {
  if (picture.isEmpty() || printable.isEmpty()) return {};
  const float scaleX = static_cast<float>(printable.width()) / static_cast<float>(picture.width());
  const float scaleY = static_cast<float>(printable.height()) / static_cast<float>(picture.height());
  const float scale = std::min(scaleX, scaleY);
  const int width = static_cast<int>(scale * static_cast<float>(picture.width()));
  const int height = static_cast<int>(scale * static_cast<float>(picture.height()));
  return QRect((printable.width() - width) / 2, (printable.height() - height) / 2, width, height);
}

// A square counts as upright, so a square picture is turned on a wide printable area and left
// alone on a tall one.
bool needsQuarterTurn(QSize picture, QSize printable) {
  const bool pictureUpright = picture.height() >= picture.width();
  const bool sheetUpright = printable.height() >= printable.width();
  return pictureUpright != sheetUpright;
}

// Walks from marker to marker after the two-byte start of the file, jumping over each segment by
// its stored length, until a frame header turns up. Every read is covered by a bounds check made
// before it; a broken chain ends the search with no result.
std::optional<JpegFrame> readJpegFrame(const std::string& bytes) {
  const auto at = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
  if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8) return std::nullopt;
  size_t i = 2;
  while (i + 4 <= bytes.size()) {
    if (at(i) != 0xFF) return std::nullopt;
    const unsigned marker = at(i + 1);
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // the data began before any frame header
    // The length is big-endian and counts its own two bytes but not the marker's, so the next
    // marker is at i + 2 + length.
    const size_t length = (at(i + 2) << 8) | at(i + 3);
    if (length < 2 || i + 2 + length > bytes.size()) return std::nullopt;
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      // Eight bytes cover the length (2), precision (1), height (2), width (2) and component count
      // (1), the last of them at i + 9.
      if (length < 8) return std::nullopt;
      JpegFrame frame;
      frame.precision = static_cast<int>(at(i + 4));
      frame.height = static_cast<int>((at(i + 5) << 8) | at(i + 6));
      frame.width = static_cast<int>((at(i + 7) << 8) | at(i + 8));
      frame.components = static_cast<int>(at(i + 9));
      return frame;
    }
    // Lossless, hierarchical and arithmetic-coded frames: not for a PDF reader.
    if (marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return std::nullopt;
    // 0xC4, 0xC8 and 0xCC lie among the frame markers but are not frame headers, so they are
    // skipped like any other segment.
    i += 2 + length;
  }
  return std::nullopt;
}

PdfPrintJob::PdfPrintJob(const std::string& pdfPath, const SheetGeometry& sheet, double gammaFactor, int dpi)
    : out_(pdfPath, std::ios::binary | std::ios::trunc),
      landscape_(sheet.landscape),
      dpi_(dpi),
      // The size of the medium in whole points (CUPS's sizes from PPD points
      // carry rounding noise: A4 is 297.04 mm long), never snapped to a
      // neighbouring standard size.
      pageWidthPt_(std::round(toPoints(sheet.widthMm))),
      pageHeightPt_(std::round(toPoints(sheet.lengthMm))) {
  const int physicalWidth = toPixels(sheet.widthMm, dpi);
  physicalHeight_ = toPixels(sheet.lengthMm, dpi);
  // The upright sheet: for landscape its top edge lies on the medium's left edge.
  const int width = landscape_ ? physicalHeight_ : physicalWidth;
  const int height = landscape_ ? physicalWidth : physicalHeight_;
  // The margins turn with the sheet: its left edge is the medium's bottom, its top the medium's
  // left, its right the medium's top and its bottom the medium's right. This has to agree with the
  // landscape step in placement.
  const double left = landscape_ ? sheet.bottomMm : sheet.leftMm;
  const double top = landscape_ ? sheet.leftMm : sheet.topMm;
  const double right = landscape_ ? sheet.topMm : sheet.rightMm;
  const double bottom = landscape_ ? sheet.rightMm : sheet.bottomMm;
  // The clamps keep the origin on the sheet and the area at least one pixel each way, even when
  // the margins are larger than the medium.
  const int x = std::clamp(toPixels(left, dpi), 0, std::max(0, width - 1));
  const int y = std::clamp(toPixels(top, dpi), 0, std::max(0, height - 1));
  const int w = std::max(1, width - x - std::max(0, toPixels(right, dpi)));
  const int h = std::max(1, height - y - std::max(0, toPixels(bottom, dpi)));
  printable_ = QRect(x, y, w, h);

  // gamma_ stays empty when no correction applies; addPage takes that as leave to copy a JPEG
  // unchanged.
  if (base::printGammaApplies(gammaFactor)) gamma_ = base::printGammaTable(gammaFactor);
  out_.imbue(std::locale::classic());  // numbers in the file never take a locale's separators
  // The bytes above 127 in the second line mark the file as binary for programs that would
  // otherwise treat it as text.
  out_ << "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
}

// Completes the file if the caller did not. The result is lost here, so a caller who needs to know
// must call finish itself.
PdfPrintJob::~PdfPrintJob() { finish(); }

// A failed stream stays failed, so one call after a group of writes covers them all. EIO stands in
// when errno holds nothing, which keeps writeError_ nonzero after a failure.
bool PdfPrintJob::writing() {
  if (!out_ && writeError_ == 0) writeError_ = errno != 0 ? errno : EIO;
  return static_cast<bool>(out_);
}

bool PdfPrintJob::noSpace() const { return base::isNoSpaceError(writeError_); }

// Has to run before any byte of the object is written, because the position taken here goes into
// the cross-reference table.
void PdfPrintJob::beginObject(int number) {
  if (offsets_.size() <= static_cast<size_t>(number)) offsets_.resize(static_cast<size_t>(number) + 1, 0);
  offsets_[static_cast<size_t>(number)] = static_cast<std::uint64_t>(out_.tellp());
  out_ << number << " 0 obj\n";
}

// Everything that can go wrong with the picture itself is checked before the first object is
// written, so a refused picture leaves nothing in the PDF and further pages can follow.
bool PdfPrintJob::addPage(const std::string& imagePath, std::string* error, const std::string& expectedSha256,
                          bool* changed) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (changed) *changed = false;
  if (finished_) return fail("the PDF file is already finished");
  if (!writing()) return fail("the PDF file cannot be written");
  const std::optional<std::string> bytes = readFile(imagePath);
  if (!bytes) return fail("the file cannot be read");
  if (!expectedSha256.empty()) {
    // fromRawData does not copy: bytes has to outlive this array and the one used for decoding
    // below.
    const QByteArray content = QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
    const QByteArray hash = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
    if (hash.compare(QByteArray::fromStdString(expectedSha256), Qt::CaseInsensitive) != 0) {
      if (changed) *changed = true;
      return fail("the file changed after the page was made");
    }
  }

  std::string jpeg;
  JpegFrame frame;
  const std::optional<JpegFrame> stored = readJpegFrame(*bytes);
  if (stored && passesThrough(*stored) && !gamma_) {
    jpeg = *bytes;
    frame = *stored;
  } else {
    // Decoded from the bytes already read: a page picture is large.
    QByteArray raw = QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer source(&raw);
    QImageReader reader(&source);
    reader.setAutoTransform(false);  // page pictures are printed as stored
    QImage picture = reader.read();
    if (picture.isNull()) return fail(reader.errorString().toStdString());
    picture = opaqueRgb(picture);
    if (gamma_) applyGamma(picture, *gamma_);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(94);
    if (!writer.write(picture)) return fail("the page cannot be encoded: " + writer.errorString().toStdString());
    jpeg.assign(encoded.constData(), static_cast<size_t>(encoded.size()));
    // The RGB32 picture is encoded as three 8-bit channels, so a grey source that was decoded is
    // declared as colour.
    frame = {picture.width(), picture.height(), 3, 8};
  }

  const QSize size(frame.width, frame.height);
  const bool turned = needsQuarterTurn(size, printable_.size());
  // The fit is made for the picture as it will lie, then moved from the printable area's corner to
  // the sheet's coordinates.
  const QRect placed = fitToPrintable(turned ? size.transposed() : size, printable_.size()).translated(printable_.topLeft());
  const Affine m = placement(size, turned, placed, landscape_, physicalHeight_, pageHeightPt_, dpi_);

  const int image = newObject();
  beginObject(image);
  out_ << "<< /Type /XObject /Subtype /Image /Width " << frame.width << " /Height " << frame.height
       << " /ColorSpace " << (frame.components == 1 ? "/DeviceGray" : "/DeviceRGB")
       << " /BitsPerComponent 8 /Filter /DCTDecode /Interpolate true /Length " << jpeg.size() << " >>\nstream\n";
  // /Length counts exactly these bytes; the line break before endstream is not part of it.
  out_.write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
  out_ << "\nendstream\nendobj\n";

  // The matrix stretches the unit square in which PDF draws an image; q and Q keep it from
  // outlasting the drawing.
  const std::string content = "q " + number(m.a) + " " + number(m.b) + " " + number(m.c) + " " + number(m.d) + " " +
                              number(m.e) + " " + number(m.f) + " cm /Im0 Do Q\n";
  const int contents = newObject();
  beginObject(contents);
  out_ << "<< /Length " << content.size() << " >>\nstream\n" << content << "endstream\nendobj\n";

  const int page = newObject();
  beginObject(page);
  out_ << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " << number(pageWidthPt_) << " " << number(pageHeightPt_)
       << "] /Resources << /XObject << /Im0 " << image << " 0 R >> >> /Contents " << contents << " 0 R >>\nendobj\n";
  if (!writing()) return fail("the PDF file cannot be written");
  // Recorded only after the writes succeeded, since the page tree and pageCount are built from
  // this list.
  pageObjects_.push_back(page);
  return true;
}

bool PdfPrintJob::finish() {
  // A repeated call, such as the destructor's, writes nothing and reports the earlier outcome.
  if (finished_) return !pageObjects_.empty() && out_.good();
  finished_ = true;
  if (!writing()) return false;
  beginObject(2);
  out_ << "<< /Type /Pages /Count " << pageObjects_.size() << " /Kids [";
  for (int page : pageObjects_) out_ << " " << page << " 0 R";
  out_ << " ] >>\nendobj\n";
  beginObject(1);
  out_ << "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  beginObject(3);
  out_ << "<< /Title (Stickora Print) /Creator (Stickora) >>\nendobj\n";

  const std::uint64_t xref = static_cast<std::uint64_t>(out_.tellp());
  // Entry 0 is the fixed head of the list of free objects. The size is one more than the highest
  // object number.
  out_ << "xref\n0 " << nextObject_ << "\n0000000000 65535 f \n";
  char entry[32];
  for (int i = 1; i < nextObject_; ++i) {
    // An entry must be exactly 20 bytes, as readers compute its place from the object number;
    // hence the padded digits and the space before the line break. Each number below nextObject_
    // has an offset, because newObject is followed by beginObject wherever it is used.
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                  static_cast<unsigned long long>(offsets_[static_cast<size_t>(i)]));
    out_ << entry;
  }
  out_ << "trailer\n<< /Size " << nextObject_ << " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" << xref << "\n%%EOF\n";
  // Closing flushes the last buffered bytes, so a full disk may show only here; the stream is
  // therefore checked afterwards. A document without pages is still completed but reported as
  // false.
  out_.close();
  return writing() && !pageObjects_.empty();
}

}  // namespace host::platform
