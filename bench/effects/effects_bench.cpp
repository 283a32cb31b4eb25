// How long the on-screen effects take: one picture through the pixel filter
// at common shown sizes, a grid of cells through the render workers, and the
// enhancement analysis of a 12-megapixel photo. Also the peak memory.
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/features/effects/models/image_effects_model.h"
#include "app/features/effects/rendering/effects_applier.h"
#include "app/features/effects/rendering/effects_renderer.h"
#include "app/features/effects/services/auto_enhance_service.h"

namespace {

QImage photo(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setColorAt(0, QColor(230, 120, 40));
  g.setColorAt(0.5, QColor(40, 160, 90));
  g.setColorAt(1, QColor(30, 90, 200));
  p.fillRect(image.rect(), g);
  return image;
}

// Linux gives ru_maxrss in kilobytes. It is a high-water mark for the whole process and never
// falls when pictures are freed.
long peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the application object, which picks its platform plugin when constructed; a
  // value the user has set wins.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  // The limit is in megabytes; the 4000 x 3000 photo takes about 46 at four bytes a pixel.
  QImageReader::setAllocationLimit(1024);

  const ImageEffectsModel model = ImageEffectsModel()
                                      .setEffect(EffectType::exposure, 40)
                                      .setEffect(EffectType::contrast, 0.3)
                                      .setEffect(EffectType::saturation, 0.7)
                                      .setEffect(EffectType::temperature, 0.2)
                                      .setEffect(EffectType::highlight, -0.2);
  const PixelFilter filter = EffectsApplier::photoFilter(model);

  std::printf("pixel filter (soft light + matrix), one thread:\n");
  for (QSize size : {QSize(600, 800), QSize(1200, 1600), QSize(2560, 1920)}) {
    // Made at the size asked for and before the timer starts, so neither drawing it nor shrinking
    // a larger picture is in the figure.
    const QImage source = photo(size);
    const int runs = 10;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i) EffectsRenderer::renderNow(source, size, filter);
    const double ms = timer.nsecsElapsed() / 1e6 / runs;
    // 600 x 800 is 0.48 megapixels, so a mean of 12 ms would print as 25.0 ms per megapixel.
    std::printf("  %5d x %-5d  %7.2f ms  (%.1f ms per megapixel)\n", size.width(), size.height(), ms,
                ms / (size.width() * size.height() / 1e6));
  }

  {
    // A home grid: 60 cells of 450 × 600 device pixels, each from a 1920 × 2560 decode.
    EffectsRenderer renderer;
    const QImage source = photo(QSize(1920, 2560));
    std::vector<QFuture<QImage>> futures;
    QElapsedTimer timer;
    timer.start();
    // The requests are named cell0 to cell59 but share one source image, so the grid does not hold
    // 60 decoded pictures as input.
    for (int i = 0; i < 60; ++i) {
      futures.push_back(renderer.render({QStringLiteral("cell%1").arg(i), source, QSize(450, 600), filter}));
    }
    // Waiting in order is enough, since the total runs until the last cell is done whichever
    // finishes first. This thread keeps handling its events meanwhile, which a blocking wait would
    // not.
    for (auto& f : futures) {
      while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The time of the whole grid, not a mean: 300 ms would be 5 ms a cell.
    std::printf("render workers: 60 cells of 450 x 600 from 1920 x 2560 in %.1f ms\n", timer.nsecsElapsed() / 1e6);
  }

  {
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.jpg");
    // Written before the timer starts, so encoding is not counted; the folder goes with `dir` at
    // the end of the block.
    photo(QSize(4000, 3000)).save(path, "JPEG", 92);
    const int runs = 5;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i) AutoEnhanceService::analyzeFile(path);
    std::printf("enhancement analysis of a 4000 x 3000 JPEG: %.1f ms\n", timer.nsecsElapsed() / 1e6 / runs);
  }

  // Printed last so that the peak covers all three parts, the test pictures included.
  std::printf("peak memory: %ld MB\n", peakRssMb());
  return 0;
}
