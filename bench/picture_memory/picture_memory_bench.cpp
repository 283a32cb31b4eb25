// Memory of damaged pictures, of pictures claiming huge sizes and of photos
// of a phone's and a camera's full size, imported, printed and exported.
//
// The application starts for real in an offscreen window, with the host's
// channels in this process, a private print server and tilepress. One set of
// pictures is imported through the home screen, each picture left after the
// import's check gets a copy, and Print is pressed; the preview is a stand-in
// that closes, so nothing reaches the printer. The large set is then
// exported at 600 dpi as well.
//
// Sets:
//   damaged  200 photos of 4000 x 3000 cut short (half baseline, half progressive)
//   huge     small PNG, TIFF, GIF and BMP files claiming 16000 x 16000, a
//            whole PNG of 16000 x 16000 that inflates to 256 MB, two
//            progressive JPEGs of a few KB claiming 16000 x 16000 and a JPEG
//            with a 60 KB EXIF block
//   large    whole flat photos: HEIC of 24, 48 and 64 megapixels, and of 48
//            and 64 at 10 bits a sample; baseline and progressive JPEG of
//            108 and 200 megapixels
//
//   bigpng   four whole PNGs of 10000 x 10000 stored as they are, 300 MB each
//
//   tilepress  tilepress alone on two pages of 4 x 3 cells at 450 dpi: the huge
//            set's pictures and a 4000 x 3000 photo in the cells, and a whole
//            PNG frame of 16000 x 16000 on every cell
//
//   designer the frame designer's canvas (1000 x 700) opened on a custom
//            template of a 6000 x 8000 PNG, then a 9248 x 6936 photo added as
//            an element, each size read as the designer's uploads read it:
//            the program's peak and what the canvas holds
//
// Prints the program's peak (VmHWM) and resident (VmRSS) memory after the
// import, after the print (and the export) and a few seconds later, and
// tilepress's peak.
//
//   picture_memory_bench damaged|huge|large|bigpng|tilepress|designer [path/to/tilepress]
#include <malloc.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "app/core/services/image_manager.h"
#include "app/core/services/preferences_store.h"
#include "app/features/frame_designer/presentation/design_canvas.h"
#include "app/features/frame_designer/presentation/design_pictures.h"
#include "app/features/frame_designer/services/frame_designer_service.h"
#include "base/heap_policy.h"
#include "app/core/services/service_locator.h"
#include "app/features/home/presentation/home_import_controller.h"
#include "app/features/printing/presentation/print_sidebar.h"
#include "app/features/printing/presentation/print_sidebar_state.h"
#include "app/features/printing/services/export_service.h"
#include "app/features/printing/services/print_preview.h"
#include "app/features/printing/services/printing_workflow_orchestrator.h"
#include "bench/support/bench_app.h"
#include "bench/support/scripted_dialogs.h"
#include "tests/host_printing/private_cups.h"
#include "tests/support/flat_pictures.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/png_bytes.h"
#include "tilepress/grid_config.h"

namespace {

using namespace std::chrono_literals;
using benchsupport::runUntil;

// A field of /proc/self/status in MB.
long statusMb(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong() / 1024;
  }
  return -1;
}

// The highest peak (VmHWM) seen of this process's tilepress children, which
// a thread looks for every 50 ms. A forked child's own peak counts the pages
// it shared with this process when forked; after its exec it is its own.
class TilepressWatch {
 public:
  TilepressWatch()
      : thread_([this] {
          const QByteArray parent = QByteArray::number(qint64(::getpid()));
          while (!stop_) {
            for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
              QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
              if (!stat.open(QIODevice::ReadOnly)) continue;
              const QByteArray line = stat.readAll();
              const qsizetype close = line.lastIndexOf(')');
              if (!line.contains("(tilepress)") || close < 0 || line.mid(close + 2).split(' ').value(1) != parent) continue;
              QFile status(QStringLiteral("/proc/%1/status").arg(pid));
              if (!status.open(QIODevice::ReadOnly)) continue;
              for (const QByteArray& field : status.readAll().split('\n'))
                if (field.startsWith("VmHWM:")) peakKb_ = std::max(peakKb_.load(), field.mid(6).trimmed().split(' ').value(0).toLong());
            }
            std::this_thread::sleep_for(50ms);
          }
        }) {}
  ~TilepressWatch() {
    stop_ = true;
    thread_.join();
  }
  long peakMb() const { return peakKb_ / 1024; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> peakKb_{0};
  std::thread thread_;
};

QByteArray photoJpeg(int width, int height, bool progressive) {
  QImage photo(width, height, QImage::Format_RGB32);
  QPainter p(&photo);
  QLinearGradient g(0, 0, width, height);
  g.setColorAt(0, QColor::fromHsv(40, 200, 230));
  g.setColorAt(1, QColor::fromHsv(220, 160, 90));
  p.fillRect(photo.rect(), g);
  QRandomGenerator random(7);
  for (int i = 0; i < 2000; ++i) {
    p.setPen(QColor::fromRgb(random.generate() | 0xff000000));
    p.drawLine(random.bounded(width), random.bounded(height), random.bounded(width), random.bounded(height));
  }
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(90);
  writer.setProgressiveScanWrite(progressive);
  writer.write(photo);
  return bytes;
}

bool write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The frame header of `jpeg` rewritten to claim width x height.
QByteArray claimingSize(QByteArray jpeg, int width, int height) {
  for (qsizetype i = 2; i + 9 <= jpeg.size(); ++i) {
    const auto marker = uint8_t(jpeg[i + 1]);
    if (uint8_t(jpeg[i]) != 0xFF || marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 ||
        marker == 0xCC)
      continue;
    jpeg[i + 5] = char(height >> 8);
    jpeg[i + 6] = char(height & 0xFF);
    jpeg[i + 7] = char(width >> 8);
    jpeg[i + 8] = char(width & 0xFF);
    break;
  }
  return jpeg;
}

// `jpeg` with an EXIF block of about 60 KB after its start: a directory of
// thousands of entries pointing past the block.
QByteArray withLargeExif(const QByteArray& jpeg) {
  QByteArray exif("Exif\0\0II*\0\x08\0\0\0", 14);
  const int entries = 5000;
  exif.append(char(entries & 0xff)).append(char(entries >> 8));
  QRandomGenerator random(11);
  for (int i = 0; i < entries * 12; ++i) exif.append(char(random.bounded(256)));
  const int length = int(exif.size()) + 2;
  QByteArray segment("\xFF\xE1", 2);
  segment.append(char(length >> 8)).append(char(length & 0xff)).append(exif);
  return jpeg.left(2) + segment + jpeg.mid(2);
}

QStringList writeSet(const QDir& dir, const QString& set) {
  QStringList paths;
  auto add = [&](const QString& name, bool written) {
    if (written) paths << dir.filePath(name);
    else std::fprintf(stderr, "could not write %s\n", qPrintable(name));
  };
  if (set == QLatin1String("damaged")) {
    for (const bool progressive : {false, true}) {
      const QByteArray whole = photoJpeg(4000, 3000, progressive);
      const QByteArray cut = whole.left(whole.size() * 6 / 10);
      for (int i = 0; i < 100; ++i) {
        const QString name =
            QStringLiteral("%1_%2.jpg").arg(progressive ? "layers" : "cut").arg(i, 3, 10, QLatin1Char('0'));
        add(name, write(dir.filePath(name), cut));
      }
    }
  } else if (set == QLatin1String("large")) {
    for (const QSize size : {QSize(6000, 4000), QSize(8000, 6000), QSize(9248, 6936)}) {
      const QString name = QStringLiteral("phone_%1mp.heic").arg(qint64(size.width()) * size.height() / 1000000);
      add(name, flat::writeHeic(dir.filePath(name), size.width(), size.height()));
    }
    for (const QSize size : {QSize(8000, 6000), QSize(9248, 6936)}) {
      const QString name = QStringLiteral("phone_%1mp_10bit.heic").arg(qint64(size.width()) * size.height() / 1000000);
      add(name, flat::writeHeic(dir.filePath(name), size.width(), size.height(), 10));
    }
    for (const QSize size : {QSize(12000, 9000), QSize(16320, 12240)}) {
      for (const bool progressive : {false, true}) {
        const QString name = QStringLiteral("camera_%1mp_%2.jpg")
                                 .arg(qint64(size.width()) * size.height() / 1000000)
                                 .arg(progressive ? "progressive" : "baseline");
        add(name, flat::writeJpeg(dir.filePath(name),
                                  {.width = size.width(), .height = size.height(), .progressive = progressive}));
      }
    }
  } else if (set == QLatin1String("bigpng")) {
    // Rows of noise that deflate cannot shrink: 10000 x 10000 RGB, 300 MB each.
    std::vector<Bytef> row(std::size_t(10000) * 3 + 1);
    quint32 seed = 9;
    for (Bytef& b : row) b = Bytef((seed = seed * 1664525u + 1013904223u) >> 24);
    row[0] = 0;
    const QByteArray png = pngbytes::repeatedRows(10000, 10000, 2, row, 10000);
    for (int i = 0; i < 4; ++i) {
      const QString name = QStringLiteral("scan_%1.png").arg(i);
      add(name, write(dir.filePath(name), png));
    }
  } else {
    for (const char* format : {"png", "tiff", "gif", "bmp"}) {
      const QString name = QStringLiteral("claim.%1").arg(QLatin1String(format));
      add(name, hostile::writeSizeClaim(dir.filePath(name), format, 16000, 16000));
    }
    add(QStringLiteral("inflating.png"), hostile::writeInflatingPng(dir.filePath(QStringLiteral("inflating.png")), 16000, 16000));
    const QByteArray layers = claimingSize(photoJpeg(320, 240, true), 16000, 16000);
    add(QStringLiteral("layers_a.jpg"), write(dir.filePath(QStringLiteral("layers_a.jpg")), layers));
    add(QStringLiteral("layers_b.jpg"), write(dir.filePath(QStringLiteral("layers_b.jpg")), layers));
    add(QStringLiteral("exif.jpg"), write(dir.filePath(QStringLiteral("exif.jpg")), withLargeExif(photoJpeg(1600, 1200, false))));
  }
  return paths;
}

class ClosingPreview : public PrintPreview {
 public:
  QCoro::Task<std::optional<QStringList>> show(PrintPreviewRequest request) override {
    pages = static_cast<int>(request.pagePaths.size());
    shown = true;
    co_return std::nullopt;
  }
  bool shown = false;
  int pages = 0;
};

// tilepress on pages whose cells hold the huge set and a photo, each under a
// 16000 x 16000 frame: its time, peak memory and exit code.
int benchTilepress(const QDir& dir, const char* tilepress) {
  const QStringList pictures = writeSet(dir, QStringLiteral("huge"));
  const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
  const QString frame = dir.filePath(QStringLiteral("frame.png"));
  if (!write(photo, photoJpeg(4000, 3000, false)) || !hostile::writeInflatingPng(frame, 16000, 16000)) return 1;
  tilepress::GridConfig c;
  c.rows = 4;
  c.cols = 3;
  c.pageWidth = 3720;  // A4 at 450 dpi
  c.pageHeight = 5262;
  c.marginLeft = c.marginRight = c.marginTop = c.marginBottom = 89;
  c.jpegQuality = 95;
  c.dpi = 450;
  for (int i = 0; i < 2 * c.rows * c.cols; ++i) {
    c.images.push_back((i < pictures.size() ? pictures[i] : photo).toStdString());
    c.frames.push_back(frame.toStdString());
    c.effects.emplace_back();
  }
  for (int p = 0; p < 2; ++p) c.outputs.push_back(dir.filePath(QStringLiteral("page_%1.jpg").arg(p + 1)).toStdString());
  const std::string config = dir.filePath(QStringLiteral("grid_config.txt")).toStdString();
  std::string error;
  if (!tilepress::writeGridConfigFile(config, c, nullptr, &error)) {
    std::fprintf(stderr, "cannot write the configuration: %s\n", error.c_str());
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    execl(tilepress, tilepress, config.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 1;
  std::printf("\nset tilepress: %d cells on 2 pages, each under a 16000 x 16000 PNG frame\n", int(c.images.size()));
  std::printf("%-44s %8.1f\n", "seconds",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  std::printf("%-44s %8ld\n", "tilepress peak (MB)", usage.ru_maxrss / 1024);
  std::printf("%-44s %8d\n", "exit code", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}

void settle(std::chrono::milliseconds time);

int benchDesigner(const QDir& dir) {
  const QString framePath = dir.filePath("frame.png");
  {
    QImage frame(6000, 8000, QImage::Format_ARGB32);
    frame.fill(QColor(200, 160, 40));
    QPainter p(&frame);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(QRect(600, 600, 4800, 6800), Qt::transparent);
    p.end();
    if (!frame.save(framePath, "png")) return 1;
  }
  const QString photoPath = dir.filePath("photo.jpg");
  if (!write(photoPath, photoJpeg(9248, 6936, false))) return 1;
  malloc_trim(0);
  if (QFile clear(QStringLiteral("/proc/self/clear_refs")); !clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
    std::fprintf(stderr, "picture_memory_bench: the peak could not be reset\n");
  const long startMb = statusMb("VmRSS:");

  PreferencesStore store(dir.filePath("preferences.json"));
  FrameDesignerService service(&store, dir.path());
  DesignCanvas canvas;
  QObject::connect(&canvas, &DesignCanvas::zoomChanged, &service, [&](double z) { service.setCanvasZoom(z); });
  QObject::connect(&canvas, &DesignCanvas::offsetChanged, &service, [&](QPointF o) { service.setCanvasOffset(o); });
  QObject::connect(&service, &FrameDesignerService::changed, &canvas, [&] {
    if (!service.currentProject()) return;
    canvas.setProject(*service.currentProject());
    canvas.setCanvasZoom(service.canvasZoom());
    canvas.setCanvasOffset(service.canvasOffset());
  });
  canvas.resize(1000, 700);
  canvas.show();

  // The custom template's upload reads its size, then the canvas shows it.
  const std::optional<QSize> frameSize = DesignPictures::readPictureSize(framePath);
  if (!frameSize) return 1;
  FrameTemplate custom;
  custom.id = QStringLiteral("custom_bench");
  custom.type = FrameTemplateType::custom;
  custom.name = QStringLiteral("frame.png");
  custom.size = QSizeF(*frameSize);
  custom.customImagePath = framePath;
  custom.hasTransparentInterior = true;
  service.createNewProject(custom);
  runUntil([&] { return !canvas.pictures().templateImage.isNull(); }, 5min);
  settle(2s);
  const long templatePeakMb = statusMb("VmHWM:"), templateRssMb = statusMb("VmRSS:");

  // A photo added as an element: its upload reads its size, then the canvas shows it.
  const std::optional<QSize> photoSize = DesignPictures::readPictureSize(photoPath);
  if (!photoSize) return 1;
  service.addTextElement(QString(), {}, 0xFFFFFFFF, std::nullopt, 0);
  DesignerElement photo = DesignerElement::imageElement(service.currentProject()->elements.last().id, photoPath,
                                                        {300, 300}, QSizeF(*photoSize).scaled(3000, 3000, Qt::KeepAspectRatio), 1);
  service.updateElement(photo);
  runUntil([&] { return !canvas.pictures().pictures.value(photoPath).isNull(); }, 5min);
  settle(2s);
  const long photoPeakMb = statusMb("VmHWM:"), photoRssMb = statusMb("VmRSS:");

  const QImage& held = canvas.pictures().templateImage;
  const QImage element = canvas.pictures().pictures.value(photoPath);
  std::printf("\nset designer: canvas 1000 x 700 at zoom %.3f\n", service.canvasZoom());
  std::printf("template picture held: %d x %d (%.1f MB)\n", held.width(), held.height(), held.sizeInBytes() / 1048576.0);
  std::printf("photo element held: %d x %d (%.1f MB)\n", element.width(), element.height(),
              element.sizeInBytes() / 1048576.0);
  std::printf("%-44s %8s\n", "", "MB");
  std::printf("%-44s %8ld\n", "resident before the designer", startMb);
  std::printf("%-44s %8ld\n", "peak once the template shows (VmHWM)", templatePeakMb);
  std::printf("%-44s %8ld\n", "resident once the template shows", templateRssMb);
  std::printf("%-44s %8ld\n", "peak once the photo shows (VmHWM)", photoPeakMb);
  std::printf("%-44s %8ld\n", "resident once the photo shows", photoRssMb);
  std::fflush(stdout);
  return 0;
}

void settle(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  runUntil([&] { return std::chrono::steady_clock::now() >= end; }, time + 1s);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  base::shareFewHeaps();  // as the program does
  const base::HeapTrimmer heapTrimmer;
  PrivateCups& cups = PrivateCups::instance();
  QApplication application(argc, argv);
  const QString set = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("damaged");
  if (!QStringList{"damaged", "huge", "large", "bigpng", "tilepress", "designer"}.contains(set)) {
    std::fprintf(stderr, "usage: picture_memory_bench damaged|huge|large|bigpng|tilepress|designer\n");
    return 2;
  }

  QTemporaryDir root;
  const QDir dir(root.path());
  for (const char* sub : {"work", "config", "cache", "data", "photos"}) dir.mkpath(QString::fromLatin1(sub));
  if (set == QLatin1String("tilepress"))
    return benchTilepress(QDir(dir.filePath("photos")), argc > 2 ? argv[2] : STICKORA_TILEPRESS);
  if (set == QLatin1String("designer")) return benchDesigner(QDir(dir.filePath("photos")));
  setenv("STICKORA_WORK_DIR", dir.filePath("work").toUtf8().constData(), 1);
  setenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8().constData(), 1);
  setenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8().constData(), 1);
  setenv("XDG_DATA_HOME", dir.filePath("data").toUtf8().constData(), 1);
  if (!cups.start() || !cups.addPrinter("Photo", "Photo printer") || !cups.setServerDefault("Photo")) {
    std::fprintf(stderr, "picture_memory_bench: the private print server did not start: %s\n", cups.why().c_str());
    return 1;
  }
  const QStringList pictures = writeSet(QDir(dir.filePath("photos")), set);
  // The peak counts from here: writing the pictures (HEIC encoding takes
  // hundreds of MB) is the bench's, not the program's.
  if (QFile clear(QStringLiteral("/proc/self/clear_refs")); !clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
    std::fprintf(stderr, "picture_memory_bench: the peak could not be reset\n");
  const long startMb = statusMb("VmRSS:");
  const TilepressWatch tilepress;

  engine::BinaryMessenger messenger;
  benchsupport::BenchHost host(messenger, dir.filePath("config/user_settings.json"), STICKORA_TILEPRESS);
  auto view = std::make_unique<engine::EngineView>();
  view->resize(1200, 800);
  if (!benchsupport::startInView(*view, messenger, dir.filePath("data/preferences.json"))) return 1;
  host.ctx.window = view.get();
  ServiceLocator::registerSingleton<FileDialogs>(std::make_unique<ScriptedDialogs>(pictures));
  auto preview = std::make_shared<ClosingPreview>();
  ServiceLocator::get<PrintingWorkflowOrchestrator>().setPreview(preview);
  auto* import = view->findChild<HomeImportController*>();
  auto* panel = view->findChild<PrintSidebar*>();
  if (!import || !panel) {
    std::fprintf(stderr, "picture_memory_bench: no home screen\n");
    return 1;
  }
  view->show();

  import->uploadImages();
  auto& images = ServiceLocator::get<ImageManager>();
  if (!runUntil([&] { return !import->isUploading(); }, 30min)) {
    std::fprintf(stderr, "picture_memory_bench: the import did not end\n");
    return 1;
  }
  settle(5s);  // the import's check and the thumbnails end
  const long importPeakMb = statusMb("VmHWM:"), importRssMb = statusMb("VmRSS:");
  const int kept = int(images.images().size());

  PrintSidebarState& state = panel->state();
  runUntil([&] { return state.selectedPrinter() && state.selectedPaper(); }, 2min);
  images.setDuplicateCountForAllImages(1);
  panel->setParams(images.images(), false, [] {});
  const auto printStart = std::chrono::steady_clock::now();
  panel->printButton()->click();
  runUntil([&] { return preview->shown || !state.isPrinting(); }, 30min);
  runUntil([&] { return !state.isPrinting(); }, 5min);
  const double printSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - printStart).count();
  const long printPeakMb = statusMb("VmHWM:"), printRssMb = statusMb("VmRSS:");
  std::optional<int> exported;
  double exportSeconds = 0;
  if (set == QLatin1String("large")) {
    const auto exportStart = std::chrono::steady_clock::now();
    std::optional<Result<ExportOutcome>> outcome;
    auto run = [&]() -> QCoro::Task<void> {
      outcome = co_await ServiceLocator::get<ExportService>().exportImages(600, images.images(), 90, dir.filePath("export"));
    };
    QCoro::Task<void> exporting = run();
    runUntil([&] { return outcome.has_value(); }, 30min);
    exportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - exportStart).count();
    exported = outcome && outcome->isSuccess() ? int(outcome->value().written.size()) : -1;
  }
  const long exportPeakMb = statusMb("VmHWM:");
  settle(10s);
  const long laterRssMb = statusMb("VmRSS:");
  // What of it the allocator hands out, and what it keeps free without giving it back.
  const struct mallinfo2 heap = mallinfo2();
  const long inUseMb = long((heap.uordblks + heap.hblkhd) >> 20), keptFreeMb = long(heap.fordblks >> 20);
  malloc_trim(0);
  const long trimmedRssMb = statusMb("VmRSS:");

  std::printf("\nset %s: %d pictures, %d kept after the import's check, %d pages, print %.1f s\n", qPrintable(set),
              int(pictures.size()), kept, preview->pages, printSeconds);
  std::printf("%-44s %8s\n", "", "MB");
  std::printf("%-44s %8ld\n", "resident before the start", startMb);
  std::printf("%-44s %8ld\n", "program peak after the import (VmHWM)", importPeakMb);
  std::printf("%-44s %8ld\n", "program resident after the import", importRssMb);
  std::printf("%-44s %8ld\n", "program peak after the print (VmHWM)", printPeakMb);
  std::printf("%-44s %8ld\n", "program resident after the print", printRssMb);
  if (exported) {
    std::printf("export at 600 dpi: %d pictures written, %.1f s\n", *exported, exportSeconds);
    std::printf("%-44s %8ld\n", "program peak after the export (VmHWM)", exportPeakMb);
  }
  std::printf("%-44s %8ld\n", "program resident 10 s after the print", laterRssMb);
  std::printf("%-44s %8ld\n", "  of it allocated", inUseMb);
  std::printf("%-44s %8ld\n", "  of it free but kept by the allocator", keptFreeMb);
  std::printf("%-44s %8ld\n", "resident once the bench trims the allocator", trimmedRssMb);
  std::printf("%-44s %8ld\n", "tilepress peak (VmHWM)", tilepress.peakMb());
  std::fflush(stdout);

  host.printing.reset();
  host.ctx.window = nullptr;
  view.reset();
  ServiceLocator::resetForTesting();
  return 0;
}
