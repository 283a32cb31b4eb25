// What an open print preview costs while nothing happens.
//
// The application starts for real in its window, with the host's channels in
// this process, a private print server and tilepress. A few photos are
// imported through the home screen, given a copy each, and Print opens the
// real preview. The process's CPU time (utime + stime of /proc/self/stat, in
// clock ticks) is read over 10 s with the home screen alone, then over 10 s
// with the preview open and untouched.
//
//   xvfb-run -a env QT_QPA_PLATFORM=xcb idle_preview_bench [photos]
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/core/services/image_manager.h"
#include "app/core/services/service_locator.h"
#include "app/features/home/presentation/home_import_controller.h"
#include "app/features/printing/presentation/preview_page_card.h"
#include "app/features/printing/presentation/print_preview_dialog.h"
#include "app/features/printing/presentation/print_sidebar.h"
#include "app/features/printing/presentation/print_sidebar_state.h"
#include "bench/support/bench_app.h"
#include "bench/support/scripted_dialogs.h"
#include "tests/host_printing/private_cups.h"

namespace {

using namespace std::chrono_literals;
using benchsupport::runUntil;

// utime + stime of this process, every thread, in clock ticks.
long long cpuTicks() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.readAll();
  // The fields after the command's closing parenthesis, from the state (field 3) on.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// The ticks spent while an event loop of its own, which sleeps while no event
// comes (runUntil would poll), runs for `span` with nothing asked of it.
long long idleTicks(std::chrono::milliseconds span) {
  const long long before = cpuTicks();
  QEventLoop loop;
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
  return cpuTicks() - before;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  PrivateCups& cups = PrivateCups::instance();  // sets the print environment first
  QApplication application(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12;

  QTemporaryDir root;
  const QDir dir(root.path());
  for (const char* sub : {"work", "config", "cache", "data", "photos"}) dir.mkpath(QString::fromLatin1(sub));
  setenv("STICKORA_WORK_DIR", dir.filePath("work").toUtf8().constData(), 1);
  setenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8().constData(), 1);
  setenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8().constData(), 1);
  setenv("XDG_DATA_HOME", dir.filePath("data").toUtf8().constData(), 1);
  if (!cups.start() || !cups.addPrinter("Photo", "Photo printer") || !cups.setServerDefault("Photo")) {
    std::fprintf(stderr, "idle_preview_bench: the private print server did not start: %s\n", cups.why().c_str());
    return 1;
  }
  QStringList photos;
  for (int i = 0; i < count; ++i) {
    QImage photo(800, 600, QImage::Format_RGB32);
    photo.fill(QColor::fromHsv(i * 29 % 360, 180, 220));
    photos << dir.filePath(QStringLiteral("photos/photo_%1.jpg").arg(i));
    photo.save(photos.last(), "JPEG", 90);
  }

  engine::BinaryMessenger messenger;
  benchsupport::BenchHost host(messenger, dir.filePath("config/user_settings.json"), STICKORA_TILEPRESS);
  auto view = std::make_unique<engine::EngineView>();
  view->resize(1200, 800);
  view->show();
  if (!benchsupport::startInView(*view, messenger, dir.filePath("data/preferences.json"))) return 1;
  host.ctx.window = view.get();
  ServiceLocator::registerSingleton<FileDialogs>(std::make_unique<ScriptedDialogs>(photos));

  auto* import = view->findChild<HomeImportController*>();
  auto* panel = view->findChild<PrintSidebar*>();
  if (!import || !panel) {
    std::fprintf(stderr, "idle_preview_bench: no home screen\n");
    return 1;
  }
  import->uploadImages();
  auto& images = ServiceLocator::get<ImageManager>();
  PrintSidebarState& state = panel->state();
  if (!runUntil([&] { return !import->isUploading() && images.images().size() == count; }, 5min) ||
      !runUntil([&] { return state.selectedPrinter() && state.selectedPaper(); }, 2min)) {
    std::fprintf(stderr, "idle_preview_bench: no photos, printer or paper\n");
    return 1;
  }
  images.setDuplicateCountForAllImages(1);
  panel->setParams(images.images(), false, [] {});
  // The background preparation and the thumbnails settle first.
  runUntil([] { return false; }, 5s);
  const long long alone = idleTicks(10s);

  panel->printButton()->click();
  PrintPreviewDialog* preview = nullptr;
  const bool shown = runUntil([&] {
    preview = view->window()->findChild<PrintPreviewDialog*>();
    return preview && preview->card(0) && preview->card(0)->content() == PreviewPageCard::Content::Picture;
  }, 10min);
  if (!shown) {
    std::fprintf(stderr, "idle_preview_bench: the preview did not open\n");
    return 1;
  }
  runUntil([] { return false; }, 2s);
  const long long open = idleTicks(10s);

  std::printf("\nclock ticks per second: %ld\n", sysconf(_SC_CLK_TCK));
  std::printf("%-44s %10s\n", "", "ticks/10 s");
  std::printf("%-44s %10lld\n", "the home screen alone, idle", alone);
  std::printf("%-44s %10lld\n", "the print preview open, idle", open);
  std::fflush(stdout);

  preview->reject();
  runUntil([&] { return !state.isPrinting(); }, 1min);
  host.printing.reset();
  host.ctx.window = nullptr;
  view.reset();
  ServiceLocator::resetForTesting();
  return 0;
}
