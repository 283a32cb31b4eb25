// What the progress dialog's ring costs the window's thread.
//
// First one drawn frame: the ring painted into a picture, again and again.
// Then the progress dialog's content shown in a window for 10 s, determinate
// and then indeterminate, with the window thread's CPU time and the frames
// drawn over that time. Under xvfb-run with QT_QPA_PLATFORM=xcb it draws for
// real.
//
//   xvfb-run -a env QT_QPA_PLATFORM=xcb progress_ring_bench [seconds [frame.png]]
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/shared/modern_progress_ring.h"
#include "app/shared/progress_dialog_content.h"

namespace {

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The event loop, idle between events, as the program's own.
void runFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

void shownFor(std::optional<double> progress, int seconds) {
  ProgressDialogContent content(QStringLiteral("Composing pages for printing: 117 of 250"), progress, [] {});
  auto* ring = content.findChild<ModernProgressRing*>();
  PaintCounter counter;
  ring->installEventFilter(&counter);
  content.show();
  // The ring reaches its value first: the cost looked at is the steady turning.
  runFor(1000);
  counter.paints = 0;
  const double cpu0 = threadCpuMs();
  runFor(seconds * 1000);
  const double cpu = threadCpuMs() - cpu0;
  std::printf("shown %s: %d s, %d frames, window thread %.0f ms CPU (%.1f %% of a core, %.2f ms a frame)\n",
              progress ? "at 65 %" : "indeterminate", seconds, counter.paints, cpu, cpu / (seconds * 10.0),
              counter.paints ? cpu / counter.paints : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;

  ModernProgressRing ring(0.65);
  ring.show();
  runFor(1500);
  ring.hide();
  QImage frame(ring.size(), QImage::Format_ARGB32_Premultiplied);
  constexpr int kFrames = 600;
  const double cpu0 = threadCpuMs();
  for (int i = 0; i < kFrames; ++i) {
    frame.fill(Qt::transparent);
    ring.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  std::printf("one frame painted: %.3f ms CPU (%d frames)\n", (threadCpuMs() - cpu0) / kFrames, kFrames);
  if (argc > 2) frame.save(QString::fromLocal8Bit(argv[2]));  // to look at

  shownFor(0.65, seconds);
  shownFor(std::nullopt, seconds);
  return 0;
}
