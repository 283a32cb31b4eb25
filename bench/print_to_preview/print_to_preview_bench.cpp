// From the print button to the preview with a big batch.
//
// The application starts for real in an offscreen window, with the host's
// channels in this process, a private print server and tilepress. 1000 photos
// of 800 x 600 (a new set each run) are imported through the home screen.
// The preview is a stand-in that notes the time and closes, so nothing prints.
//
// Cases (the second argument):
//   (none), nocache  each photo is given a copy and Print is pressed at once,
//                    with no print copy made yet ("nocache": none can be kept);
//   cancel           each photo is given a copy and Print is pressed at once;
//                    Cancel once the first pages are composed, then Print again;
//   afterimport      each photo is given a copy, and Print is pressed as soon
//                    as the panel's background preparation has begun.
//
// Prints: the print-time check (Print until the pages' preparation starts),
// Print until the preview, the progress messages shown, the tilepress runs and
// the pages asked of them, and peak memory. In case "cancel", Cancel comes once
// a third of the pages are made, and the working folder is listed after each
// run. With a photo folder, its JPEGs are taken in turn (hard links, so camera
// photos cost no disk) instead of generated ones; "-" is the plain case.
//
//   print_to_preview_bench [photos] [nocache|cancel|afterimport|-] [photo folder]
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/core/localization/tr.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/features/home/presentation/home_import_controller.h"
#include "app/features/printing/presentation/print_progress_dialog.h"
#include "app/features/printing/presentation/print_sidebar.h"
#include "app/features/printing/presentation/print_sidebar_state.h"
#include "app/shared/progress_dialog_content.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/features/printing/services/print_preview.h"
#include "app/features/printing/services/printing_workflow_orchestrator.h"
#include "bench/support/bench_app.h"
#include "bench/support/scripted_dialogs.h"
#include "tests/host_printing/private_cups.h"

namespace {

using namespace std::chrono_literals;
using benchsupport::runUntil;

long peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// An 800 x 600 photo with detail everywhere, so that it costs what a small camera photo costs.
void writePhoto(const QString& path, int index) {
  QImage photo(800, 600, QImage::Format_RGB32);
  QPainter p(&photo);
  QLinearGradient g(0, 0, 800, 600);
  g.setColorAt(0, QColor::fromHsv((index * 37) % 360, 200, 230));
  g.setColorAt(1, QColor::fromHsv((index * 37 + 180) % 360, 160, 90));
  p.fillRect(photo.rect(), g);
  QRandomGenerator random(static_cast<quint32>(index + 1));
  for (int i = 0; i < 400; ++i) {
    p.setPen(QColor::fromRgb(random.generate() | 0xff000000));
    p.drawLine(random.bounded(800), random.bounded(600), random.bounded(800), random.bounded(600));
  }
  p.end();
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && photo.save(&file, "JPEG", 90)) file.commit();
}

// `count` photos named as writePhotos names them, linked to the folder's JPEGs in turn.
QStringList linkPhotos(const QDir& dir, const QDir& from, int count) {
  const QStringList sources = from.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, QDir::Files, QDir::Name);
  QStringList paths;
  if (sources.isEmpty()) return paths;
  for (int i = 0; i < count; ++i) {
    const QString path = dir.filePath(QStringLiteral("photo_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    const QString source = from.filePath(sources[i % sources.size()]);
    if (::link(source.toUtf8().constData(), path.toUtf8().constData()) != 0 && !QFile::copy(source, path)) return {};
    paths << path;
  }
  return paths;
}

// What the working folder holds: each folder with its file count, the files
// at its top, and any page left half-written.
void listWorkFolder(const QDir& work, const char* when) {
  std::printf("\nworking folder %s:\n", when);
  for (const QFileInfo& entry : work.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
    if (!entry.isDir()) {
      std::printf("  %-40s %10lld bytes\n", qPrintable(entry.fileName()), static_cast<long long>(entry.size()));
      continue;
    }
    int files = 0;
    long long bytes = 0;
    QStringList unfinished;
    for (QDirIterator it(entry.filePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
      const QFileInfo file(it.next());
      ++files;
      bytes += file.size();
      // A page under its unfinished name: "<page>.jpg.XXXXXX".
      if (file.fileName().contains(QLatin1String(".jpg.")) && !file.fileName().endsWith(QLatin1String(".sha256")))
        unfinished << file.fileName();
    }
    std::printf("  %-40s %6d files %8lld MB%s\n", qPrintable(entry.fileName() + QLatin1Char('/')), files, bytes >> 20,
                unfinished.isEmpty() ? "" : qPrintable(QStringLiteral("  unfinished: ") + unfinished.join(' ')));
  }
  std::fflush(stdout);
}

QStringList writePhotos(const QDir& dir, int count) {
  QStringList paths;
  for (int i = 0; i < count; ++i) paths << dir.filePath(QStringLiteral("photo_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      for (int i = w; i < count; i += 4) writePhoto(paths[i], i);
    });
  for (std::thread& writer : writers) writer.join();
  return paths;
}

// The preview notes when it was asked for, with how many pages, and closes.
class TimedPreview : public PrintPreview {
 public:
  QCoro::Task<std::optional<QStringList>> show(PrintPreviewRequest request) override {
    pages = static_cast<int>(request.pagePaths.size());
    shown = true;
    co_return std::nullopt;
  }
  bool shown = false;
  int pages = 0;
};

struct Run {
  double checkMs = -1;    // Print until the pages' preparation (or the preview's) started
  double cancelMs = -1;   // Print until Cancel (case "cancel")
  double previewMs = -1;  // Print until the preview (the second Print's, case "cancel")
  int pages = 0;
  int messages = 0;
};

// tilepress behind a script that notes how many pages each run is asked for.
QString countingCompositor(const QDir& dir) {
  const QString script = dir.filePath("counting_tilepress");
  QFile file(script);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(("#!/bin/sh\n"
              "sed -n '/^\\[outputs\\]/,/^\\[/p' \"$1\" | grep -vc '^\\[' >> '" + dir.filePath("runs.txt") + "'\n"
              "exec '" STICKORA_TILEPRESS "' \"$1\"\n").toUtf8());
  file.close();
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return script;
}

// The pages asked of each tilepress run so far.
QList<int> compositorRuns(const QDir& dir) {
  QFile file(dir.filePath("runs.txt"));
  QList<int> runs;
  if (!file.open(QIODevice::ReadOnly)) return runs;
  for (const QByteArray& line : file.readAll().split('\n'))
    if (!line.trimmed().isEmpty()) runs << line.trimmed().toInt();
  return runs;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  PrivateCups& cups = PrivateCups::instance();  // sets the print environment first
  QApplication application(argc, argv);
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  std::string mode = argc > 2 ? argv[2] : "";
  if (mode == "-") mode.clear();
  const QString photoFolder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  // "nocache": the per-user cache folder cannot be made, so no print copy is kept.
  const bool noCache = mode == "nocache";
  const bool cancelCase = mode == "cancel";
  const bool afterImport = mode == "afterimport";
  if (!mode.empty() && !noCache && !cancelCase && !afterImport) {
    std::fprintf(stderr, "usage: print_to_preview_bench [photos] [nocache|cancel|afterimport|-] [photo folder]\n");
    return 2;
  }

  QTemporaryDir root;
  const QDir dir(root.path());
  for (const char* sub : {"work", "config", "cache", "data", "photos"}) dir.mkpath(QString::fromLatin1(sub));
  setenv("STICKORA_WORK_DIR", dir.filePath("work").toUtf8().constData(), 1);
  setenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8().constData(), 1);
  setenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8().constData(), 1);
  if (noCache) {
    QFile blocker(dir.filePath("cache/Stickora"));
    if (!blocker.open(QIODevice::WriteOnly)) return 1;
  }
  setenv("XDG_DATA_HOME", dir.filePath("data").toUtf8().constData(), 1);
  if (!cups.start() || !cups.addPrinter("Photo", "Photo printer") || !cups.setServerDefault("Photo")) {
    std::fprintf(stderr, "print_to_preview_bench: the private print server did not start: %s\n", cups.why().c_str());
    return 1;
  }

  QStringList photos;
  if (photoFolder.isEmpty()) {
    std::printf("writing %d photos of 800 x 600...\n", count);
    photos = writePhotos(QDir(dir.filePath("photos")), count);
  } else {
    std::printf("linking %d photos to those of %s...\n", count, qPrintable(photoFolder));
    photos = linkPhotos(QDir(dir.filePath("photos")), QDir(photoFolder), count);
    if (photos.isEmpty()) {
      std::fprintf(stderr, "print_to_preview_bench: no JPEG in %s could be linked\n", qPrintable(photoFolder));
      return 1;
    }
  }
  std::fflush(stdout);

  engine::BinaryMessenger messenger;
  const QString compositor = countingCompositor(dir);
  benchsupport::BenchHost host(messenger, dir.filePath("config/user_settings.json"), compositor.toUtf8().constData());
  auto view = std::make_unique<engine::EngineView>();
  view->resize(1200, 800);
  if (!benchsupport::startInView(*view, messenger, dir.filePath("data/preferences.json"))) return 1;
  host.ctx.window = view.get();
  ServiceLocator::registerSingleton<FileDialogs>(std::make_unique<ScriptedDialogs>(photos));
  auto preview = std::make_shared<TimedPreview>();
  ServiceLocator::get<PrintingWorkflowOrchestrator>().setPreview(preview);

  auto* import = view->findChild<HomeImportController*>();
  auto* panel = view->findChild<PrintSidebar*>();
  if (!import || !panel) {
    std::fprintf(stderr, "print_to_preview_bench: no home screen\n");
    return 1;
  }
  import->uploadImages();
  auto& images = ServiceLocator::get<ImageManager>();
  if (!runUntil([&] { return !import->isUploading() && images.images().size() == count; }, 30min)) {
    std::fprintf(stderr, "print_to_preview_bench: the import did not end\n");
    return 1;
  }
  PrintSidebarState& state = panel->state();
  if (!runUntil([&] { return state.selectedPrinter() && state.selectedPaper(); }, 2min)) {
    std::fprintf(stderr, "print_to_preview_bench: the panel has no printer, paper or photos\n");
    return 1;
  }
  {
    // Cold: what background warming made during the import is gone (kept for the other cases).
    int removed = 0;
    if (!cancelCase && !afterImport) {
      QDir copies(dir.filePath(QStringLiteral("cache")));
      for (QDirIterator it(copies.path(), {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
           it.hasNext();) {
        const QString file = it.next();
        if (file.contains(QLatin1String(PrintSourceProvider::kCacheFolderName)) && QFile::remove(file)) ++removed;
      }
    }
    std::printf("imported %d photos; %d print copies made meanwhile removed\n", count, removed);
    // A copy of each, as the operator gives them, and Print at once.
    images.setDuplicateCountForAllImages(1);
    panel->setParams(images.images(), false, [] {});
  }
  // "afterimport": Print once the panel's background preparation of these pages is under way.
  if (afterImport && !runUntil([] { return ServiceLocator::get<BackgroundPrintPreparer>().isPreparing(); }, 2min)) {
    std::fprintf(stderr, "print_to_preview_bench: no background preparation\n");
    return 1;
  }

  Run run;
  QElapsedTimer clock;
  const QString preparing = loc::tr("מכין תמונות להדפסה...");
  const QString previewing = loc::tr("מכין תצוגה מקדימה...");
  const QString composing = loc::tr("מרכיב עמודים להדפסה...");
  PrintProgressDialog& progress = panel->progressDialog();
  const QString composingCounted = loc::tr("מרכיב עמודים להדפסה: {0} מתוך {1}", 1, 2);
  const QString composingStart = composingCounted.left(composingCounted.indexOf(QLatin1Char('1')));
  bool composingShown = false;
  int pagesShown = 0;
  int pagesToShow = 0;
  QString firstCounted;
  QString lastCounted;
  QObject::connect(&progress, &PrintProgressDialog::messageShown, [&](const QString& message) {
    ++run.messages;
    if (run.checkMs < 0 && (message == preparing || message == previewing)) run.checkMs = clock.nsecsElapsed() / 1e6;
    if (message == composing) composingShown = true;
    if (message.startsWith(composingStart)) {
      composingShown = true;
      const QStringList numbers = message.mid(composingStart.size()).split(QRegularExpression(QStringLiteral("\\D+")), Qt::SkipEmptyParts);
      if (numbers.size() == 2) {
        pagesShown = numbers[0].toInt();
        pagesToShow = numbers[1].toInt();
      }
      if (firstCounted.isEmpty()) firstCounted = message;
      lastCounted = message;
    }
  });
  clock.start();
  panel->printButton()->click();
  bool shown = false;
  if (cancelCase) {
    // Cancel once a third of the pages are made (the first, for a short
    // print), then Print again at once.
    const auto pageWritten = [&] {
      if (!composingShown) return false;
      if (pagesToShow >= 3) return pagesShown * 3 >= pagesToShow;
      QDirIterator pages(dir.filePath("work"), {QStringLiteral("page_*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
      return pages.hasNext();
    };
    const bool composingNow = runUntil([&] { return pageWritten() || preview->shown; }, 30min);
    if (!composingNow || preview->shown || !progress.content() || !progress.content()->cancelButton()) {
      std::fprintf(stderr, "print_to_preview_bench: no page composition to cancel\n");
      return 1;
    }
    std::printf("cancelled at \"%s\"\n", qPrintable(lastCounted));
    progress.content()->cancelButton()->click();
    run.cancelMs = clock.nsecsElapsed() / 1e6;
    runUntil([&] { return !state.isPrinting(); }, 1min);
    listWorkFolder(QDir(dir.filePath("work")), "after Cancel");
    firstCounted.clear();
    clock.restart();
    panel->printButton()->click();
  }
  shown = runUntil([&] { return preview->shown; }, 30min);
  run.previewMs = clock.nsecsElapsed() / 1e6;
  run.pages = preview->pages;
  runUntil([&] { return !state.isPrinting(); }, 1min);
  const QList<int> runs = compositorRuns(dir);
  int asked = 0;
  for (const int pages : runs) asked += pages;

  std::printf("\n%-44s %10s\n", "", "ms");
  std::printf("%-44s %10.0f\n", "Print until the preparation of pages", run.checkMs);
  if (cancelCase) std::printf("%-44s %10.0f\n", "Print until Cancel", run.cancelMs);
  std::printf("%-44s %10.0f\n", cancelCase ? "Print again until the preview" : "Print until the preview", run.previewMs);
  std::printf("%-44s %10d\n", "pages in the preview", run.pages);
  std::printf("%-44s %10d\n", "progress messages shown", run.messages);
  std::printf("first and last page count shown: \"%s\" .. \"%s\"\n", qPrintable(firstCounted), qPrintable(lastCounted));
  std::printf("%-44s %10lld\n", "tilepress runs", static_cast<long long>(runs.size()));
  std::printf("%-44s %10d\n", "pages asked of tilepress", asked);
  std::printf("%-44s %10ld\n", "peak memory (MB)", peakRssMb());
  if (cancelCase) listWorkFolder(QDir(dir.filePath("work")), "after the preview");
  std::fflush(stdout);

  host.printing.reset();
  host.ctx.window = nullptr;
  view.reset();
  ServiceLocator::resetForTesting();
  return shown ? 0 : 1;
}
