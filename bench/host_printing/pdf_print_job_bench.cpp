// How long drawing page pictures into the print PDF takes, how large the PDF
// gets and how much memory the process needs at its peak.
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "host/platform/pdf_print_job.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  QImageReader::setAllocationLimit(1024);
  QTemporaryDir dir;
  const int pages = 3;
  // An A4 page at 600 dpi, as the application composes them.
  QImage page(4960, 7016, QImage::Format_RGB32);
  {
    QPainter p(&page);
    QLinearGradient g(0, 0, page.width(), page.height());
    g.setColorAt(0, QColor(230, 120, 40));
    g.setColorAt(1, QColor(30, 90, 200));
    p.fillRect(page.rect(), g);
  }
  QStringList files;
  for (int i = 0; i < pages; ++i) {
    files << dir.filePath(QStringLiteral("page%1.jpg").arg(i));
    page.save(files.back(), "JPEG", 95);
  }
  page = QImage();

  host::platform::SheetGeometry a4;
  a4.leftMm = a4.rightMm = a4.topMm = a4.bottomMm = 5;
  for (double gamma : {1.0, 1.5}) {
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    QElapsedTimer timer;
    timer.start();
    {
      host::platform::PdfPrintJob job(pdf.toStdString(), a4, gamma);
      for (const auto& f : files) job.addPage(f.toStdString());
      job.finish();
    }
    const double ms = timer.elapsed();
    std::printf("gamma %.1f: %d pages of 4960x7016 in %.0f ms (%.0f ms a page), PDF %.1f MB\n", gamma, pages, ms,
                ms / pages, QFileInfo(pdf).size() / 1e6);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %.0f MB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
