// How fast print cells are composed from 12-megapixel photos, and the peak
// memory: 100 cells of 1772 × 2362 (7.5 × 10 cm at 600 dpi) with a mix of
// framings and effects, all started at once and one after another; then fast
// bakes of the photos.
//
//   print_cells_bench [cells]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/core/services/picture_encoder.h"
#include "app/core/services/print_source_provider.h"
#include "app/features/effects/rendering/print_canvas_composer.h"

namespace {

// Linux gives ru_maxrss in kilobytes, so dividing by 1024 makes megabytes. It is the high-water
// mark of the whole process and never falls: each figure printed also covers the source photos and
// every earlier stage.
long peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// A 4000 × 3000 photo-like JPEG: gradients, shapes and fine noise.
QByteArray photo(int seed) {
  QImage image(4000, 3000, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 4000, 3000);
  g.setColorAt(0, QColor::fromHsv((seed * 70) % 360, 160, 230));
  g.setColorAt(1, QColor::fromHsv((seed * 70 + 150) % 360, 200, 90));
  p.fillRect(image.rect(), g);
  // Seeding by photo number gives the same ellipses and noise on every run, so timings can be
  // compared between runs.
  QRandomGenerator random(static_cast<quint32>(seed));
  for (int i = 0; i < 300; ++i) {
    p.setBrush(QColor::fromHsv(random.bounded(360), 180, 200, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(random.bounded(4000), random.bounded(3000), 40 + random.bounded(400), 40 + random.bounded(400));
  }
  // The painter has to let go of the image before its pixels are written directly below.
  p.end();
  for (int y = 0; y < 3000; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < 4000; ++x) {
      // bounded(17) gives 0 to 16, so n runs from -8 to 8. One n shifts all three channels, which
      // changes brightness more than hue; the clamp stops 250 + 8 from running past 255.
      const int n = int(random.bounded(17)) - 8;
      const QRgb c = line[x];
      line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255), std::clamp(qBlue(c) + n, 0, 255));
    }
  }
  return PictureEncoder::encode(image, "jpeg", 90);
}

// Builds cell i, the same for the same i. Photo and kind both follow i: with four photos, cell 5
// takes photos[1] and case 1, so a kind always meets the same photo. The list must not be empty,
// as its size is the divisor.
CellComposeRequest cell(const std::vector<QByteArray>& photos, int i) {
  CellComposeRequest r;
  r.cellWidth = 1772;
  r.cellHeight = 2362;
  r.jpegQuality = 95;
  r.source = photos[size_t(i) % photos.size()];
  r.rotated = true;  // landscape photos in portrait cells
  r.viewport = QSizeF(180, 240);
  switch (i % 4) {
    case 0:  // framing only
      r.scale = 1.2;
      r.offset = {8, -5};
      break;
    case 1:  // straightened and zoomed
      r.scale = 1.5;
      r.imageRotationDeg = 4.5;
      break;
    case 2:  // exposure curve, sharpening and colour
      r.effects = ImageEffectsModel()
                      .setEffect(EffectType::exposure, 30)
                      .setEffect(EffectType::sharpness, 0.4)
                      .setEffect(EffectType::contrast, 0.2)
                      .setEffect(EffectType::saturation, 0.6);
      break;
    default:  // border, blur and a colour cast
      r.effects = ImageEffectsModel()
                      .setEffect(EffectType::stroke, 0.3)
                      .setEffect(EffectType::blur, 0.5)
                      .setEffect(EffectType::temperature, 0.3);
      break;
  }
  return r;
}

// Composes one cell and counts it. A failed cell raises both counters, failed first, so waitFor
// still reaches its count and the failures are complete by then. The composer and both counters
// are held by reference or pointer and must outlive the coroutine.
QCoro::Task<void> composeInto(PrintCanvasComposer& composer, CellComposeRequest request, int* done, int* failed) {
  QCoro::Task<Result<ComposedCell>> composing = composer.compose(std::move(request));
  const Result<ComposedCell> result = co_await std::move(composing);
  if (result.isFailure()) ++*failed;
  ++*done;
}

// Runs the event loop until `done` reaches `count`, sleeping between events. There is no time
// limit, so every cell started must end by raising `done`.
void waitFor(const int& done, int count) {
  while (done < count) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform when the application object is built, so this comes first; a platform
  // already set by the caller is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  // The limit is in megabytes for one decoded image, and holds for the whole process.
  QImageReader::setAllocationLimit(1024);
  const int cells = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;

  std::vector<QByteArray> photos;
  // Made before any timer starts, so encoding the sources is in no timing.
  for (int i = 0; i < 4; ++i) photos.push_back(photo(i + 1));
  std::printf("sources: 4 JPEGs of 4000 x 3000 (%.1f MB each on average); peak memory so far %ld MB\n",
              (photos[0].size() + photos[1].size() + photos[2].size() + photos[3].size()) / 4.0 / 1e6, peakRssMb());

  {
    PrintCanvasComposer composer;  // the default number of workers
    int done = 0, failed = 0;
    // Declared after the composer and the counters, so the tasks are destroyed before what they
    // refer to.
    std::vector<QCoro::Task<void>> tasks;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < cells; ++i) tasks.push_back(composeInto(composer, cell(photos, i), &done, &failed));
    waitFor(done, cells);
    const double s = timer.nsecsElapsed() / 1e9;
    std::printf("all at once:        %d cells of 1772 x 2362 in %.2f s = %.2f cells/s (%d failed); peak memory %ld MB\n",
                cells, s, cells / s, failed, peakRssMb());
  }
  {
    PrintCanvasComposer composer(1);  // as the export runs them
    int done = 0, failed = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < cells; ++i) {
      auto task = composeInto(composer, cell(photos, i), &done, &failed);
      // `done` adds up over the loop: the third cell (i = 2) waits for 3, so no two cells overlap.
      waitFor(done, i + 1);
    }
    const double s = timer.nsecsElapsed() / 1e9;
    std::printf("one after another:  %d cells in %.2f s = %.2f cells/s (%d failed); peak memory %ld MB\n", cells, s,
                cells / s, failed, peakRssMb());
  }
  {
    // Where the time goes: one cell of each kind on this thread.
    const char* kinds[] = {"framing only", "straightened", "exposure+sharpen+colour", "border+blur+colour"};
    for (int kind = 0; kind < 4; ++kind) {
      QElapsedTimer timer;
      timer.start();
      // Steps of 4 keep both kind and photo: kind 1 composes cells 1, 5 and 9, all straightened
      // from photos[1]. The time is divided by these three runs.
      for (int run = 0; run < 3; ++run) PrintCanvasComposer::composeNow(cell(photos, kind + 4 * run));
      std::printf("  %-24s %.0f ms per cell\n", kinds[kind], timer.nsecsElapsed() / 1e6 / 3);
    }
  }
  // Each edge length gets its own timer, and the total is averaged over the photos.
  for (int edge : {2560, 3473}) {
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& bytes : photos) PrintSourceProvider::fastBake(bytes, edge);
    std::printf("fast bake to %d px: %.0f ms per 12 MP photo\n", edge, timer.nsecsElapsed() / 1e6 / photos.size());
  }
  {
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& bytes : photos)
      PrintSourceProvider::optimizeImage(bytes, PrintSourceProvider::kOptimizedMaxEdge,
                                         PrintSourceProvider::kOptimizedTargetBytes,
                                         PrintSourceProvider::kOptimizedMinQuality,
                                         PrintSourceProvider::kOptimizedMaxQuality);
    std::printf("optimised source: %.0f ms per 12 MP photo\n", timer.nsecsElapsed() / 1e6 / photos.size());
  }
  std::printf("peak memory: %ld MB\n", peakRssMb());
  return 0;
}
