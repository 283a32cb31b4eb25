// The print preview of a print of many pages.
//
// Page files of an A4 page at 200 dpi (each decoded for the screen at the
// preview's largest size, as a 600 dpi page is) are written to a private
// folder, the preview dialog is opened over the application's root component
// in an offscreen window, and its page column is scrolled from the first
// page to the last a view at a time, each view waited for until its pages
// show. Then the dialog closes.
//
// Prints: the program's memory before the dialog, the most the dialog took
// above it while scrolling, what it still held after it closed, the most
// pages held decoded at once and how long the scroll took.
//
//   preview_pages_bench [pages, default 250] [zoom 0.5 to 3, default 1]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "app/core/theme/theme_service.h"
#include "app/features/printing/presentation/preview_page_card.h"
#include "app/features/printing/presentation/print_preview_dialog.h"
#include "app/shared/value_slider.h"
#include "app/startup/vexilo_pro_app.h"

namespace {

long statusMb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong() / 1024;
  return -1;
}

bool runUntil(const std::function<bool()>& done, int limitMs = 10 * 60 * 1000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

// A page of 1654 x 2339 with a grid of coloured cells and its number, as JPEG.
void writePage(const QString& path, int index) {
  QImage page(1654, 2339, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter p(&page);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 2; ++col)
      p.fillRect(60 + col * 780, 60 + row * 560, 750, 530, QColor::fromHsv((index * 29 + row * 50 + col * 90) % 360, 160, 210));
  QFont f = p.font();
  f.setPixelSize(300);
  p.setFont(f);
  p.drawText(page.rect(), Qt::AlignCenter, QString::number(index + 1));
  p.end();
  page.save(path, "JPEG", 90);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QTemporaryDir dir;
  // Whatever the application keeps goes to this run's folder, not the user's.
  for (const char* name : {"STICKORA_WORK_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
    const QString sub = QDir(dir.path()).filePath(QString::fromLatin1(name));
    QDir().mkpath(sub);
    setenv(name, sub.toUtf8().constData(), 1);
  }
  QApplication application(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 250;
  const double zoom = argc > 2 ? std::atof(argv[2]) : 1.0;
  std::printf("writing %d pages of 1654 x 2339...\n", count);
  QStringList paths;
  for (int i = 0; i < count; ++i) paths << QDir(dir.path()).filePath(QStringLiteral("page_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      for (int i = w; i < count; i += 4) writePage(paths[i], i);
    });
  for (std::thread& writer : writers) writer.join();

  ThemeService theme(ThemeModeSetting::Light);
  auto* root = new VexiloProApp(theme);
  root->resize(1920, 1080);
  root->show();
  runUntil([] { return false; }, 500);
  const long before = statusMb("VmRSS:");

  PrintPreviewRequest request;
  request.context = root;
  request.pagePaths = paths;
  request.printerName = QStringLiteral("Photo");
  request.paperName = QStringLiteral("A4");
  request.pageWidthMm = 210;
  request.pageHeightMm = 297;
  request.rows = 4;
  request.columns = 2;
  request.dpi = 600;
  request.gamma = 1.2;
  auto* dialog = new PrintPreviewDialog(request, {}, root);
  dialog->open();
  QWidget* viewport = dialog->pagesViewport();
  // As the operator's slider sets it: at half size twice as many pages are in view.
  if (zoom != 1.0) dialog->zoomSlider()->onChanged(zoom);
  QScrollBar* bar = qobject_cast<QScrollArea*>(viewport->parentWidget())->verticalScrollBar();
  long most = 0;
  int mostHeld = 0;
  const auto measure = [&] {
    most = std::max(most, statusMb("VmRSS:") - before);
    int held = 0;
    for (int i = 0; i < count; ++i) held += dialog->card(i)->content() != PreviewPageCard::Content::Loading;
    mostHeld = std::max(mostHeld, held);
  };
  // The view's pages show: every card that meets the viewport has its picture.
  const auto viewShown = [&] {
    measure();
    for (int i = 0; i < count; ++i) {
      const QRect at(dialog->card(i)->mapTo(viewport, QPoint()), dialog->card(i)->size());
      if (at.intersects(viewport->rect()) && dialog->card(i)->content() == PreviewPageCard::Content::Loading) return false;
    }
    return true;
  };
  QElapsedTimer clock;
  clock.start();
  runUntil([] { return false; }, 300);
  for (int position = 0;; position = std::min(position + bar->pageStep(), bar->maximum())) {
    bar->setValue(position);
    if (!runUntil(viewShown)) {
      std::fprintf(stderr, "preview_pages_bench: the pages at %d did not show\n", position);
      return 1;
    }
    if (position == bar->maximum()) break;
  }
  const double scrollSeconds = clock.elapsed() / 1000.0;
  // A few seconds at the last page, as an operator looks at it.
  runUntil([&] { measure(); return false; }, 3000);
  dialog->reject();
  delete dialog;
  runUntil([] { return false; }, 1000);
  const long after = statusMb("VmRSS:") - before;

  std::printf("\n%-52s %10s\n", "", "");
  std::printf("%-52s %10d\n", "pages", count);
  std::printf("%-52s %10.2f\n", "zoom", zoom);
  std::printf("%-52s %10ld\n", "program before the preview (MB)", before);
  std::printf("%-52s %10ld\n", "most above it while scrolling to the last page (MB)", most);
  std::printf("%-52s %10ld\n", "above it after the preview closed (MB)", after);
  std::printf("%-52s %10d\n", "most pages held decoded at once", mostHeld);
  std::printf("%-52s %10.1f\n", "first to last page, a view at a time (s)", scrollSeconds);
  std::fflush(stdout);
  delete root;
  return 0;
}
