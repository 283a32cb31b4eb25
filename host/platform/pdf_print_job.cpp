#include "host/platform/pdf_print_job.h"

#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace host::platform {
namespace {

int toPixels(double mm, int dpi) { return static_cast<int>(std::lround(mm / 25.4 * dpi)); }

QImage opaqueRgb(const QImage& picture) {
  if (!picture.hasAlphaChannel()) return picture.convertToFormat(QImage::Format_RGB32);
  // Transparent parts print as paper white.
  QImage out(picture.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, picture);
  return out;
}

void applyGamma(QImage& picture, const base::PrintGammaTable& table) {
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = line[x];
      line[x] = qRgba(table[qRed(c)], table[qGreen(c)], table[qBlue(c)], qAlpha(c));
    }
  }
}

}  // namespace

QRect fitToPrintable(QSize picture, QSize printable) {
  if (picture.isEmpty() || printable.isEmpty()) return {};
  const float scaleX = static_cast<float>(printable.width()) / static_cast<float>(picture.width());
  const float scaleY = static_cast<float>(printable.height()) / static_cast<float>(picture.height());
  const float scale = std::min(scaleX, scaleY);
  const int width = static_cast<int>(scale * static_cast<float>(picture.width()));
  const int height = static_cast<int>(scale * static_cast<float>(picture.height()));
  return QRect((printable.width() - width) / 2, (printable.height() - height) / 2, width, height);
}

bool needsQuarterTurn(QSize picture, QSize printable) {
  const bool pictureUpright = picture.height() >= picture.width();
  const bool sheetUpright = printable.height() >= printable.width();
  return pictureUpright != sheetUpright;
}

PdfPrintJob::PdfPrintJob(const std::string& pdfPath, const SheetGeometry& sheet, double gammaFactor, int dpi)
    : writer_(QString::fromStdString(pdfPath)), landscape_(sheet.landscape) {
  writer_.setResolution(dpi);
  writer_.setCreator(QStringLiteral("Stickora"));
  writer_.setTitle(QStringLiteral("Stickora Print"));
  // The exact size of the medium, never snapped to a neighbouring standard size.
  const QPageSize size(QSizeF(sheet.widthMm, sheet.lengthMm), QPageSize::Millimeter, QString(),
                       QPageSize::ExactMatch);
  writer_.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));

  const int physicalWidth = writer_.width();
  physicalHeight_ = writer_.height();
  // The upright sheet: for landscape its top edge lies on the medium's left edge.
  const int width = landscape_ ? physicalHeight_ : physicalWidth;
  const int height = landscape_ ? physicalWidth : physicalHeight_;
  const double left = landscape_ ? sheet.bottomMm : sheet.leftMm;
  const double top = landscape_ ? sheet.leftMm : sheet.topMm;
  const double right = landscape_ ? sheet.topMm : sheet.rightMm;
  const double bottom = landscape_ ? sheet.rightMm : sheet.bottomMm;
  const int x = std::clamp(toPixels(left, dpi), 0, width - 1);
  const int y = std::clamp(toPixels(top, dpi), 0, height - 1);
  const int w = std::max(1, width - x - std::max(0, toPixels(right, dpi)));
  const int h = std::max(1, height - y - std::max(0, toPixels(bottom, dpi)));
  printable_ = QRect(x, y, w, h);

  if (base::printGammaApplies(gammaFactor)) gamma_ = base::printGammaTable(gammaFactor);
}

PdfPrintJob::~PdfPrintJob() { finish(); }

bool PdfPrintJob::addPage(const std::string& imagePath, std::string* error) {
  if (finished_) return false;
  QImageReader reader(QString::fromStdString(imagePath));
  reader.setAutoTransform(false);  // page pictures are printed as stored
  QImage picture = reader.read();
  if (picture.isNull()) {
    if (error) *error = reader.errorString().toStdString();
    return false;
  }
  picture = opaqueRgb(picture);
  if (needsQuarterTurn(picture.size(), printable_.size())) picture = picture.transformed(QTransform().rotate(90));
  if (gamma_) applyGamma(picture, *gamma_);

  if (pages_ == 0) {
    if (!painter_.begin(&writer_)) {
      if (error) *error = "the PDF file cannot be written";
      return false;
    }
  } else if (!writer_.newPage()) {
    if (error) *error = "the PDF file cannot take another page";
    return false;
  }
  const QRect placed = fitToPrintable(picture.size(), printable_.size()).translated(printable_.topLeft());
  painter_.save();
  if (landscape_) {
    painter_.translate(0, physicalHeight_);
    painter_.rotate(-90);
  }
  painter_.setRenderHint(QPainter::SmoothPixmapTransform);
  painter_.drawImage(placed, picture);
  painter_.restore();
  ++pages_;
  return true;
}

bool PdfPrintJob::finish() {
  if (finished_) return pages_ > 0;
  finished_ = true;
  return painter_.isActive() && painter_.end() && pages_ > 0;
}

}  // namespace host::platform
