// How long a print takes from the preview's Print button to the job accepted
// by CUPS: six A4 pages, as the page preview hands them over, sent through
// the host's printing channel to a private print server. Prints figures.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tests/host/channel_fixture.h"
#include "tests/host_printing/private_cups.h"
#include "tests/support/test_util.h"

namespace {

// An A4 page at `dpi` with a gradient and some detail, saved as the page-grid job does.
QStringList writePages(const QTemporaryDir& dir, int dpi, int count) {
  const int width = static_cast<int>(210 / 25.4 * dpi);
  const int height = static_cast<int>(297 / 25.4 * dpi);
  QStringList files;
  for (int i = 0; i < count; ++i) {
    QImage page(width, height, QImage::Format_RGB32);
    QPainter p(&page);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, QColor::fromHsv(i * 50 % 360, 180, 230));
    g.setColorAt(1, QColor(30, 90, 200));
    p.fillRect(page.rect(), g);
    p.setPen(QPen(Qt::white, 3));
    for (int x = 0; x < width; x += 40) p.drawLine(x, 0, width - x, height);
    p.end();
    files << dir.filePath(QStringLiteral("page_%1_%2.jpg").arg(dpi).arg(i));
    page.save(files.back(), "JPEG", 95);
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  PrivateCups& cups = PrivateCups::instance();  // sets the print environment first
  QApplication app(argc, argv);
  QImageReader::setAllocationLimit(1024);
  if (!cups.start() || !cups.addPrinter("Photo")) {
    std::fprintf(stderr, "print_to_cups_bench: the private print server did not start: %s\n", cups.why().c_str());
    return 1;
  }
  QTemporaryDir dir;
  PrintingChannelFixture host;
  constexpr int kPages = 6;
  constexpr int kRuns = 3;
  std::printf("%d A4 pages, Print to job accepted by CUPS (%d runs)\n", kPages, kRuns);
  for (int dpi : {300, 600}) {
    const QStringList pages = writePages(dir, dpi, kPages);
    engine::ValueList paths;
    for (const QString& page : pages) paths.emplace_back(page.toStdString());
    for (double gamma : {1.0, 1.5}) {
      std::printf("  %d dpi, gamma %.1f:", dpi, gamma);
      for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        std::optional<engine::MethodResponse> reply;
        host.appSide.invokeMethod("printWithLayoutWindows",
                                  engine::ValueMap{{"imagePaths", paths},
                                                   {"printerName", "Photo"},
                                                   {"paperSize", engine::ValueMap{{"width", 210}, {"height", 297}}},
                                                   {"gammaFactor", gamma}},
                                  [&](const engine::MethodResponse& r) { reply = r; });
        testutil::waitUntil([&] { return reply.has_value(); }, 300000);
        const qint64 ms = timer.elapsed();
        if (!reply || !reply->isSuccess()) {
          std::printf(" failed (%s)\n", reply ? reply->message.value_or(reply->code).c_str() : "no reply");
          return 1;
        }
        std::printf(" %lld ms", static_cast<long long>(ms));
        std::fflush(stdout);
      }
      std::printf("\n");
    }
  }
  return 0;
}
