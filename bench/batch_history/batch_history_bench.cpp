// The recent-prints dialog's memory with a batch of 5000 photos.
//
// 200 photos of 1600 x 1200 are written as JPEG and the batch names them in
// turn, 25 times each (every tile decodes its own picture, as it would of a
// photo of its own). The dialog opens in an offscreen application window
// over a pool of two threads, as the home screen opens it; the figures are
// taken once the pictures of the tiles that exist have loaded:
//   opened     the dialog shown at the batch's top
//   scrolled   after reading through to its end, a view's height at a time
//   closed     after the dialog went
// Each prints the resident memory (VmRSS), the peak (VmHWM) and the tiles
// that exist. `batch_history_bench [photos]` for another batch size.
#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/core/services/file_work_pool.h"
#include "app/features/home/presentation/batch_history_dialog.h"
#include "app/features/home/presentation/batch_thumbnail.h"
#include "tests/home_page/home_page_support.h"

namespace {

constexpr int kFiles = 200;

// A field of /proc/self/status in MB.
long statusMb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong() / 1024;
  }
  return -1;
}

void report(const char* when, int tiles) {
  malloc_trim(0);
  std::printf("%-10s %8ld %8ld %8d\n", when, statusMb("VmRSS:"), statusMb("VmHWM:"), tiles);
}

// A photo-like picture: gradients and a little grain, so that its JPEG is of a photo's size.
QImage photo(int n) {
  QImage image(1600, 1200, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 1600, 1200);
  sky.setColorAt(0, QColor::fromHsv((n * 37) % 360, 160, 230));
  sky.setColorAt(1, QColor::fromHsv((n * 37 + 120) % 360, 200, 90));
  p.fillRect(image.rect(), sky);
  p.end();
  std::srand(n);
  for (int y = 0; y < image.height(); y += 3) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); x += 3) line[x] ^= QRgb(std::rand() & 0x0F0F0F);
  }
  return image;
}

bool tilesLoaded(const BatchHistoryDialog& dialog) {
  const QList<BatchThumbnail*> tiles = dialog.tiles();
  return std::all_of(tiles.begin(), tiles.end(), [](BatchThumbnail* t) { return t->isLoaded(); });
}

// Runs the event loop until the tiles that exist have their pictures. As a
// running event loop does on every turn, tiles let go of with deleteLater go
// now, not at the program's end.
void settle(const BatchHistoryDialog& dialog) {
  testutil::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return tilesLoaded(dialog);
  });
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
  hometest::HomeEnv env;
  QDir().mkpath(env.file(QStringLiteral("photos")));
  QList<ImageItem> files;
  for (int i = 0; i < kFiles; ++i) {
    ImageItem item;
    item.path = env.file(QStringLiteral("photos/p%1.jpg").arg(i));
    item.dimensions = QSizeF(1600, 1200);
    if (!photo(i).save(item.path, "JPEG", 90)) {
      std::fprintf(stderr, "could not write %s\n", qPrintable(item.path));
      return 1;
    }
    files << item;
  }
  QList<ImageItem> batch;
  for (int i = 0; i < count; ++i) batch << files[i % kFiles];
  paneltest::AppWindow app(false, QSize(1280, 800));
  testutil::pump(50);

  std::printf("%d photos\n%-10s %8s %8s %8s\n", count, "", "RSS MB", "peak MB", "tiles");
  report("before", 0);
  FileWorkPool pictures(FileWorkLane::HistoryTiles, FileWorkPool::kDefaultLimit);
  auto* dialog = new BatchHistoryDialog(
      {{QDateTime::currentDateTime(), batch}}, [](const QString&) { return false; },
      [](ImageItem) -> QCoro::Task<bool> { co_return false; }, pictures, app.root);
  dialog->show();
  settle(*dialog);
  report("opened", int(dialog->tiles().size()));

  QScrollBar* bar = dialog->body()->verticalScrollBar();
  const int step = std::max(1, dialog->body()->viewport()->height());
  for (int at = step; bar->value() < bar->maximum(); at += step) {
    bar->setValue(at);
    settle(*dialog);
  }
  report("scrolled", int(dialog->tiles().size()));

  delete dialog;
  testutil::pump(50);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  report("closed", 0);
  return 0;
}
