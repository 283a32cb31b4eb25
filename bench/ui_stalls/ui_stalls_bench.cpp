// Stalls of the UI event loop while the application works: the application
// starts for real in an offscreen window with the host's channels in the same
// process, and a 4 ms heartbeat records every gap between event-loop turns
// through each phase. Prints, per phase, the longest gap, the 99th percentile
// and the gaps over 50 ms, and inside the longest gap the UI thread's own
// processor time and its wait for a processor: on a loaded machine a long gap
// can be the scheduler's; one spent neither working nor queued was a wait.
// "cpu most / p99" is the UI thread's own processor time in its busiest gap
// and at the 99th percentile of gaps: the figures a busy machine leaves alone
// (as far as the machine's own scheduler can tell).
// Goal: none over 50 ms, 99th percentile ≤ 16 ms.
//
// Phases run in order; each is one entry of the table in main(). The 500
// imported photos are written once into bench-bin/ui_stalls_photos and reused
// by later runs (about 2 MB each, 1 GB in all: low JPEG quality, full pixel
// size); delete the folder to free the space. The "share" phases hold a
// folder of photos as a share that stops answering (the tests' seam, for ten
// seconds at a time) through an import, the batch history, Print and the
// upload dialog.
#include <cups/cups.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QPainter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <sys/syscall.h>
#include <unistd.h>

#include "app/core/models/image_item.h"
#include "app/core/services/image_manager.h"
#include "app/core/services/service_locator.h"
#include "app/features/collage/presentation/collage_canvas.h"
#include "app/features/collage/presentation/collage_canvas_layout.h"
#include "app/features/collage/presentation/collage_page.h"
#include "app/features/collage/services/collage_service.h"
#include "app/features/frame_designer/presentation/design_canvas.h"
#include "app/features/frame_designer/presentation/frame_designer_page.h"
#include "app/features/frame_designer/services/frame_designer_service.h"
#include "app/features/framed_photo/home_image_grid.h"
#include "app/features/home/presentation/batch_history_dialog.h"
#include "app/features/home/presentation/batch_thumbnail.h"
#include "app/features/home/presentation/home_batch_history.h"
#include "app/features/home/presentation/home_import_controller.h"
#include "app/features/home/presentation/home_page_state.h"
#include "app/features/printing/models/background_print_settings.h"
#include "app/features/printing/models/paper_size_model.h"
#include "app/core/services/preferences_store.h"
#include "app/features/printing/platform/printing_channel_gateway.h"
#include "app/features/printing/presentation/print_preview_dialog.h"
#include "app/features/printing/presentation/print_sidebar.h"
#include "app/shared/message_bar.h"
#include "app/features/printing/presentation/print_sidebar_state.h"
#include "app/features/printing/services/background_print_preparer.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/printing/services/printing_service.h"
#include "app/features/stats/event_stats_service.h"
#include "app/shared/chooser_file_dialogs.h"
#include "app/shared/chooser_overlay.h"
#include "app/shared/file_dialogs.h"
#include "app/startup/vexilo_pro_app.h"
#include "bench/ui_stalls/held_share.h"
#include "bench/ui_stalls/slow_print_server.h"
#include "bench/ui_stalls/stall_monitor.h"
#include "bench/support/bench_app.h"
#include "bench/support/scripted_dialogs.h"
#include "engine/engine_view.h"
#include "engine/method_channel.h"
#include "host/media_channels.h"
#include "host/printing_channel.h"
#include "tests/host_printing/private_cups.h"

namespace {

using namespace std::chrono_literals;
using benchsupport::runUntil;

constexpr int kPhotos = 20;            // distinct 12 MP photos
constexpr int kCopiesEach = 8;         // 160 cells: 40 pages of 2 x 2
constexpr int kImported = 500;         // photos of the import phase
constexpr int kScrollStep = 120;       // pixels per scroll step, as a mouse wheel notch gives
constexpr auto kAnswerDelay = 150ms;   // the slow print server holds back each piece of an answer

// Runs the event loop for `time`.
void runFor(std::chrono::milliseconds time) {
  QElapsedTimer clock;
  clock.start();
  runUntil([&] { return clock.elapsed() >= time.count(); });
}

// A 4000 x 3000 photo with detail everywhere, so that decoding and encoding cost what a camera photo costs.
QString writePhoto(const QDir& dir, int index, int quality = 92) {
  QImage photo(4000, 3000, QImage::Format_RGB32);
  QPainter p(&photo);
  QLinearGradient g(0, 0, 4000, 3000);
  g.setColorAt(0, QColor::fromHsv((index * 37) % 360, 200, 230));
  g.setColorAt(1, QColor::fromHsv((index * 37 + 180) % 360, 160, 90));
  p.fillRect(photo.rect(), g);
  QRandomGenerator random(static_cast<quint32>(index + 1));
  for (int i = 0; i < 4000; ++i) {
    p.setPen(QColor::fromRgb(random.generate() | 0xff000000));
    p.drawLine(random.bounded(4000), random.bounded(3000), random.bounded(4000), random.bounded(3000));
  }
  p.end();
  const QString path = dir.filePath(QStringLiteral("photo_%1.jpg").arg(index, 3, 10, QLatin1Char('0')));
  // Whole or not at all: an interrupted run leaves no half photo to reuse.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && photo.save(&file, "JPEG", quality)) file.commit();
  return path;
}

// The photos of the import: written once (three writers) and kept for later runs.
QStringList writeImportPhotos() {
  const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/ui_stalls_photos"));
  dir.mkpath(QStringLiteral("."));
  QStringList paths;
  for (int i = 0; i < kImported; ++i)
    paths << dir.filePath(QStringLiteral("photo_%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w)
    writers.emplace_back([&, w] {
      for (int i = w; i < kImported; i += 3)
        if (!QFileInfo::exists(paths[i])) writePhoto(dir, i, 30);
    });
  for (std::thread& writer : writers) writer.join();
  return paths;
}

// The bench's file picker: the photos a phase imports, or the chooser
// process for the phases that measure it.
class BenchDialogs : public ScriptedDialogs {
 public:
  using ScriptedDialogs::ScriptedDialogs;
  QCoro::Task<FileDialogAnswer> openFiles(QPointer<QWidget> parent, OpenFilesRequest request) override {
    if (chooser) {
      QCoro::Task<FileDialogAnswer> asking = chooser_.openFiles(parent, std::move(request));
      co_return co_await std::move(asking);
    }
    if (!answer.isEmpty()) co_return FileDialogAnswer::chosenPaths(answer);
    QCoro::Task<FileDialogAnswer> scripted = ScriptedDialogs::openFiles(parent, std::move(request));
    co_return co_await std::move(scripted);
  }

  bool chooser = false;
  QStringList answer;  // when set, chosen instead of the import phase's photos

 private:
  ChooserFileDialogs chooser_{QStringLiteral(STICKORA_CHOOSER)};
};

struct Bench {
  QTemporaryDir dir;
  BenchDialogs* dialogs = nullptr;
  QStringList photos;
  engine::BinaryMessenger messenger;
  std::unique_ptr<benchsupport::BenchHost> host;
  std::unique_ptr<engine::MethodChannel> thumbnails;
  std::unique_ptr<engine::MethodChannel> mediaInfo;
  std::unique_ptr<host::MediaChannels> media;
  engine::MethodChannel app{&messenger, host::kPrintingChannelName};
  QStringList pages;  // of the background preparation
  QWidget* window = nullptr;

  // Calls the host as the application does; the reply, or none when it did not come.
  std::optional<engine::MethodResponse> call(const std::string& method, const engine::Value& args = {}) {
    std::optional<engine::MethodResponse> reply;
    app.invokeMethod(method, args, [&](const engine::MethodResponse& r) { reply = r; });
    runUntil([&] { return reply.has_value(); });
    return reply;
  }
};

// The home screen's upload button: the picker answers 500 photos, imported
// as the screen imports them, until the grid holds them all.
bool importPhotos(Bench& b) {
  auto* import = b.window->findChild<HomeImportController*>();
  if (!import) return false;
  import->uploadImages();
  auto& images = ServiceLocator::get<ImageManager>();
  const bool ended = runUntil([&] { return !import->isUploading() && images.images().size() == kImported; });
  // The grid's first paint and the first pictures decoded for it are part of the import.
  runFor(300ms);
  std::printf("  imported %lld photos\n", static_cast<long long>(images.images().size()));
  return ended;
}

// The photo grid scrolled from top to bottom a wheel notch at a time, the
// event loop running between steps as it does between wheel events.
bool scrollGrid(Bench& b) {
  auto* grid = b.window->findChild<HomeImageGrid*>();
  if (!grid) return false;
  QScrollBar* bar = grid->verticalScrollBar();
  bar->setValue(0);
  int steps = 0;
  while (bar->value() < bar->maximum()) {
    bar->setValue(bar->value() + kScrollStep);
    ++steps;
    QElapsedTimer frame;
    frame.start();
    runUntil([&] { return frame.elapsed() >= 16; });
  }
  std::printf("  %d steps over %d rows\n", steps, grid->rowCount());
  return steps > 0;
}

// Many host calls at once, as several screens make them: printer queries,
// stored settings, photo baking and a synchronous page grid.
bool hostChannelsUnderLoad(Bench& b) {
  int pending = 0;
  auto send = [&](const std::string& method, const engine::Value& args) {
    ++pending;
    b.app.invokeMethod(method, args, [&](const engine::MethodResponse&) { --pending; });
  };
  engine::ValueList requests;
  for (const QString& photo : b.photos) {
    engine::ValueMap request;
    request["sourcePath"] = photo.toStdString();
    request["canvasWidth"] = int32_t(1181);
    request["canvasHeight"] = int32_t(886);
    requests.emplace_back(std::move(request));
  }
  engine::ValueList images, outputs;
  for (int i = 0; i < 8; ++i) {
    images.push_back(b.photos[i].toStdString());
    if (i % 4 == 0) outputs.push_back(b.dir.filePath(QStringLiteral("sync_%1.jpg").arg(i / 4)).toStdString());
  }
  const engine::ValueMap grid{{"imagePaths", images},  {"outputPaths", outputs},      {"rows", int32_t(2)},
                              {"columns", int32_t(2)}, {"pageWidth", int32_t(2480)},  {"pageHeight", int32_t(3508)},
                              {"marginLeft", int32_t(0)}, {"marginRight", int32_t(0)}, {"marginTop", int32_t(0)},
                              {"marginBottom", int32_t(0)}};
  for (int round = 0; round < 5; ++round) {
    send("getPrintersWindows", {});
    send("getDefaultPrinterWindows", {});
    send("getPrinterCapabilitiesWindows", engine::ValueMap{{"printerName", "Photo"}});
    send("setDefaultPrinterAndPaper", engine::ValueMap{{"printerName", "Photo"}, {"paperName", "A4"}});
    send("setSelectedColorProfile", engine::ValueMap{{"profileId", "srgb"}});
    send("getSelectedColorProfile", {});
  }
  send("bakeImagesForPrinting", engine::ValueMap{{"requests", requests}});
  send("createGridImages", grid);
  return runUntil([&] { return pending == 0; });
}

// The background preparation of 40 pages through the real channels and tilepress.
bool backgroundPreparation(Bench& b) {
  QList<ImageItem> items;
  for (int i = 0; i < b.photos.size(); ++i) {
    ImageItem item;
    item.id = QStringLiteral("P%1").arg(i);
    item.path = b.photos[i];
    item.dimensions = QSizeF(4000, 3000);
    item.orientation = ImageOrientation::Landscape;
    item.duplicateCount = kCopiesEach;
    items.append(item);
  }
  BackgroundPrintSettings settings;
  settings.rows = 2;
  settings.cols = 2;
  settings.dpi = 300;
  settings.paper = Papers::fallbackA4();
  std::optional<std::optional<PreparedPrintJob>> job;
  auto run = [&]() -> QCoro::Task<void> {
    job = co_await ServiceLocator::get<BackgroundPrintPreparer>().prepareNowAndGet(items, {}, settings);
  };
  auto task = run();
  if (!runUntil([&] { return job.has_value(); }) || !*job) return false;
  b.pages = (*job)->pagePaths;
  std::printf("  prepared %lld pages\n", static_cast<long long>(b.pages.size()));
  return b.pages.size() == kPhotos * kCopiesEach / 4;
}

// The print panel's printer button: the dialog fills its lists and is confirmed.
bool printerDialog(Bench& b) {
  b.host->ctx.runDialog = [](QDialog& dialog) {
    QTimer confirm;
    confirm.setInterval(20);
    QObject::connect(&confirm, &QTimer::timeout, &dialog, [&dialog] {
      const auto* paper = dialog.findChild<QComboBox*>(QStringLiteral("paper"));
      if (paper && paper->count() > 0) dialog.accept();
    });
    confirm.start();
    return dialog.exec();
  };
  const auto reply = b.call("pickPrinterAndPaperWindows");
  return reply && reply->isSuccess() && !reply->result.isNull();
}

// ---- A slow disk: while it is on, every sync of a file to the disk takes
// kSyncDelay longer, as on a busy or worn disk. Every sync of this process
// comes through these two.
std::atomic<bool> slowDisk{false};
constexpr auto kSyncDelay = 250ms;

int slowSync(long call, int fd) {
  if (slowDisk.load()) std::this_thread::sleep_for(kSyncDelay);
  return static_cast<int>(::syscall(call, fd));
}

// The end of a print as the print action goes through it, each step awaited
// as it awaits it, on the slow disk and the slow print server: the print kept
// as pending (on the disk before the pages go), two pages to the printer, the
// print counted and the printer's queue asked about.
bool printOnSlowDiskAndServer(Bench& b) {
  if (b.pages.size() < 2) return false;
  slowDisk = true;
  std::optional<bool> printed;
  auto run = [&]() -> QCoro::Task<void> {
    auto& stats = ServiceLocator::get<EventStatsService>();
    const QString tag = QStringLiteral("print-") + QUuid::createUuid().toString(QUuid::Id128);
    const int before = stats.stats().jobsCount;
    auto keeping = stats.recordPending(tag, PrintJobMeta{}, 2, 0.0);
    const Result<void> kept = co_await keeping;
    try {
      auto sending = PrintingChannelGateway(&b.app).printWithLayoutWindows(
          {{"imagePaths", engine::ValueList{b.pages[0].toStdString(), b.pages[1].toStdString()}},
           {"printerName", "Photo"},
           {"paperSize", engine::ValueMap{{"width", 210}, {"height", 297}}},
           {"printTag", tag.toStdString()}});
      co_await sending;
    } catch (const std::exception& e) {
      std::printf("  not printed: %s\n", e.what());
      printed = false;
      co_return;
    }
    stats.recordPrint(PrintJobMeta{}, 2, 0.0, tag);
    auto asking = ServiceLocator::get<PrintingService>().getPrinterState(QStringLiteral("Photo"));
    const PrintQueueState queue = co_await asking;
    printed = kept.isSuccess() && stats.stats().jobsCount == before + 1 && queue == PrintQueueState::Ready;
  };
  auto task = run();
  const bool ended = runUntil([&] { return printed.has_value(); });
  // The statistics' write still on its way belongs to the print.
  auto& store = ServiceLocator::get<PreferencesStore>();
  runUntil([&] { return !store.hasPendingChanges(); });
  slowDisk = false;
  return ended && *printed;
}

bool printTwoPages(Bench& b) {
  if (b.pages.size() < 2) return false;
  const auto reply = b.call("printWithLayoutWindows",
                            engine::ValueMap{{"imagePaths", engine::ValueList{b.pages[0].toStdString(),
                                                                              b.pages[1].toStdString()}},
                                             {"printerName", "Photo"},
                                             {"paperSize", engine::ValueMap{{"width", 210}, {"height", 297}}}});
  return reply && reply->isSuccess();
}

// ---- Drags on the frame designer and the collage: a pointer move every 8 ms
// (a 125 Hz mouse) for kDragTime, each handled before the next comes.

constexpr auto kDragTime = 3s;
constexpr int kSavedElements = 20;  // saved SVG elements the designer's side panel shows as cards

void postMouse(QWidget* target, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
  QCoreApplication::postEvent(target, new QMouseEvent(type, at, target->mapToGlobal(at), button, held, {}));
}

// Pressed at `from`, moved along from + path(t) for t from 0 to 1, released
// where it ends; the number of moves.
int mouseDrag(QWidget* target, QPointF from, const std::function<QPointF(double)>& path) {
  postMouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(kDragTime).count();
  QElapsedTimer clock;
  clock.start();
  int moves = 0;
  QPointF at = from;
  while (clock.elapsed() < duration) {
    at = from + path(double(clock.elapsed()) / double(duration));
    postMouse(target, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    ++moves;
    runFor(8ms);
  }
  postMouse(target, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  runFor(50ms);
  return moves;
}

// Two turns of a circle of `radius` pixels that starts and ends at the press.
std::function<QPointF(double)> circle(double radius) {
  return [radius](double t) {
    const double a = 2 * M_PI * 2 * t;
    return QPointF(radius * std::sin(a), radius * (1 - std::cos(a)));
  };
}

// An SVG with enough shapes to cost what a real drawing costs to read and draw.
QString writeDrawing(const QDir& dir, int index) {
  QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 400 400\">");
  QRandomGenerator random(static_cast<quint32>(index + 7));
  for (int i = 0; i < 400; ++i) {
    svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"#%4\" opacity=\"0.6\"/>")
               .arg(random.bounded(400))
               .arg(random.bounded(400))
               .arg(2 + random.bounded(30))
               .arg(random.bounded(0x1000000), 6, 16, QLatin1Char('0'));
  }
  svg += QStringLiteral("</svg>");
  const QString path = dir.filePath(QStringLiteral("drawing_%1.svg").arg(index));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(svg.toUtf8());
  return path;
}

VexiloProApp* appRoot(Bench& b) { return b.window->findChild<VexiloProApp*>(); }

// The frame designer over a service of its own (its saved elements go to the
// bench's folder), with the saved drawings and a design holding one of them.
QPointer<FrameDesignerPage> designer;

bool prepareDesigner(Bench& b) {
  VexiloProApp* root = appRoot(b);
  if (!root) return false;
  const QDir dir(b.dir.filePath(QStringLiteral("designer")));
  dir.mkpath(QStringLiteral("drawings"));
  auto* service = new FrameDesignerService(nullptr, dir.path());
  designer = new FrameDesignerPage(service);
  service->setParent(designer);
  root->push(designer);
  std::optional<ElementAsset> first;
  for (int i = 0; i < kSavedElements; ++i) {
    const QString drawing = writeDrawing(QDir(dir.filePath(QStringLiteral("drawings"))), i);
    std::optional<Result<ElementAsset>> added;
    auto add = [&]() -> QCoro::Task<void> {
      added = co_await service->addCustomElementFromFile({400, 400}, QFileInfo(drawing).fileName(), drawing);
    };
    auto adding = add();
    if (!runUntil([&] { return added.has_value(); }) || added->isFailure()) return false;
    if (!first) first = added->value();
  }
  service->createNewProject(service->availableTemplates().front());
  service->addSvgElement(*first, {700, 1000});
  if (!runUntil([&] { return designer->canvas() && !designer->canvas()->isInputSuppressed(); }, 30s)) return false;
  runFor(500ms);  // the drawings decoded and drawn
  std::printf("  designer: %lld saved elements as cards\n", static_cast<long long>(service->customElements().size()));
  return true;
}

// The designer's element dragged around by the mouse.
bool designerDrag(Bench&) {
  if (!designer || !designer->canvas()) return false;
  DesignCanvas* canvas = designer->canvas();
  const DesignerElement element = canvas->project()->elements.front();
  const QPointF centre =
      canvas->canvasOffset() + (element.position + QPointF(element.size.width(), element.size.height()) / 2) *
                                   canvas->canvasZoom();
  const int moves = mouseDrag(canvas, centre, circle(150));
  std::printf("  %d moves\n", moves);
  return moves > 0 && canvas->project()->elements.front().position != element.position;
}

// The collage screen with a 2 x 2 collage of four 12 MP photos.
QPointer<CollagePage> collage;

bool prepareCollage(Bench& b) {
  if (collage) return true;
  VexiloProApp* root = appRoot(b);
  if (!root) return false;
  auto& service = ServiceLocator::get<CollageService>();
  service.createNewProject(QStringLiteral("bench"), PredefinedMagnetSizes::defaultSize(), 2, 2);
  std::optional<CollageService::Filled> filled;
  auto fill = [&]() -> QCoro::Task<void> { filled = co_await service.autoFillWithPhotos(b.photos.mid(0, 4)); };
  auto filling = fill();
  if (!runUntil([&] { return filled.has_value(); }) || filled->placed != 4) return false;
  collage = new CollagePage();
  root->push(collage);
  if (!runUntil([&] {
        auto* canvas = collage->findChild<CollageCanvas*>();
        return canvas && canvas->isVisible() && canvas->canvasSize();
      }, 30s))
    return false;
  runFor(3s);  // the photos decoded and drawn
  return true;
}

// The divider between the two columns dragged to and fro.
bool collageDividerDrag(Bench&) {
  auto* canvas = collage ? collage->findChild<CollageCanvas*>() : nullptr;
  const auto& project = ServiceLocator::get<CollageService>().currentProject();
  if (!canvas || !project || !canvas->canvasSize()) return false;
  const QList<CollageCanvasLayout::Handle> handles = CollageCanvasLayout::handles(*project, *canvas->canvasSize());
  const auto column = std::find_if(handles.begin(), handles.end(),
                                   [](const auto& h) { return h.axis == CollageCanvasLayout::Axis::Columns; });
  if (column == handles.end()) return false;
  const int moves = mouseDrag(canvas, canvas->fromCanvas(column->rect.center()), [](double t) {
    return QPointF(80 * std::sin(2 * M_PI * 2 * t), 0);
  });
  std::printf("  %d moves\n", moves);
  return moves > 0;
}

// The photo of the first cell panned in its cell, after a double click opened its editing.
bool collageCellPan(Bench&) {
  auto* canvas = collage ? collage->findChild<CollageCanvas*>() : nullptr;
  auto& service = ServiceLocator::get<CollageService>();
  if (!canvas || !canvas->canvasSize()) return false;
  const QPointF cell = canvas->fromCanvas(QPointF(canvas->canvasSize()->width() / 4, canvas->canvasSize()->height() / 4));
  if (!canvas->editingCell()) {
    QMouseEvent twice(QEvent::MouseButtonDblClick, cell, canvas->mapToGlobal(cell), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(canvas, &twice);
    runFor(100ms);
  }
  if (!canvas->editingCell()) return false;
  const std::optional<CollagePhotoItem> before = service.getPhotoAt(canvas->editingCell()->row, canvas->editingCell()->col);
  const int moves = mouseDrag(canvas, cell, circle(40));
  std::printf("  %d moves\n", moves);
  return moves > 0 && before;
}

// ---- A share that stops answering: photos imported from a share, then the
// share held for kShareHold while the operator works. A window that waits for
// the share shows a gap as long as the rest of the hold; one that never asks
// it keeps its figures. Each step also says how often the window's own
// thread looked at the share.

constexpr auto kShareHold = 10s;  // the phases' names say it too
constexpr int kSharePhotos = 12;
constexpr const char* kShareFragment = "held_share";  // the share's folder and a link to it carry it

struct ShareFolders {
  QString share;    // the share's folder
  QString linking;  // a local folder with a link into the share beside a local photo
  QStringList earlier, onScreen, later;  // a batch of the history, the batch on screen, a new import
  bool ready = false;
};
ShareFolders shared;

HomePageState* homeOf(Bench& b) { return b.window->findChild<HomePageState*>(); }

// A visible widget of this kind, a window of its own or inside one.
template <class W>
W* shownWidget() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* widget = qobject_cast<W*>(top); widget && widget->isVisible()) return widget;
    for (W* widget : top->findChildren<W*>())
      if (widget->isVisible()) return widget;
  }
  return nullptr;
}

// The upload button, the picker answering `photos`, until the screen holds them.
bool uploadFromPicker(Bench& b, const QStringList& photos, std::chrono::milliseconds limit) {
  HomePageState* home = homeOf(b);
  if (!home) return false;
  b.dialogs->answer = photos;
  home->importController()->uploadImages();
  auto& images = ServiceLocator::get<ImageManager>();
  const bool ended = runUntil(
      [&] { return !home->importController()->isUploading() && images.images().size() == photos.size(); }, limit);
  b.dialogs->answer.clear();
  return ended;
}

bool prepareShare(Bench& b) {
  if (shared.ready) return true;
  const QDir root(b.dir.path());
  shared.share = root.filePath(QStringLiteral("held_share"));
  shared.linking = root.filePath(QStringLiteral("local_photos"));
  QDir().mkpath(shared.share);
  QDir().mkpath(shared.linking);
  QFile::link(shared.share, QDir(shared.linking).filePath(QStringLiteral("held_share_link")));
  QFile::copy(b.photos.front(), QDir(shared.linking).filePath(QStringLiteral("local.jpg")));
  std::printf("writing %d photos to the share...\n", kSharePhotos);
  QStringList photos;
  for (int i = 0; i < kSharePhotos; ++i) photos << writePhoto(QDir(shared.share), i, 60);
  shared.earlier = photos.mid(0, 4);
  shared.onScreen = photos.mid(4, 4);
  shared.later = photos.mid(8);
  // The first batch goes to the history when the second is imported.
  if (!uploadFromPicker(b, shared.earlier, 5min) || !uploadFromPicker(b, shared.onScreen, 5min)) return false;
  PrintSidebarState& panel = homeOf(b)->printPanel()->state();
  if (!runUntil([&] { return panel.selectedPrinter() && panel.selectedPaper() && !panel.loadingPapers(); }, 2min))
    return false;
  runFor(3s);  // the grid's pictures and the background preparation
  shared.ready = true;
  return true;
}

// Runs `step` with the share held, then the event loop until the share
// answers again and a second more: a wait that ends with the hold is in the figures.
bool withShareHeld(const std::function<bool()>& step) {
  HeldShare share(kShareFragment, kShareHold);
  const bool done = step();
  runUntil([&] { return !share.holding(); });
  runFor(1s);
  std::printf("  the window's thread looked at the share %d times\n", share.windowLooks());
  return done;
}

// New photos from the share imported while it does not answer.
bool shareImport(Bench& b) {
  return withShareHeld([&] { return uploadFromPicker(b, shared.later, kShareHold + 2min); });
}

// The batch history opened, "+" on a photo of the share, the history closed.
bool shareHistory(Bench& b) {
  HomePageState* home = homeOf(b);
  if (!home) return false;
  return withShareHeld([&] {
    auto& images = ServiceLocator::get<ImageManager>();
    const qsizetype before = images.images().size();
    home->batchHistory()->showBatchHistory();
    QPointer<BatchHistoryDialog> dialog;
    if (!runUntil([&] { return (dialog = shownWidget<BatchHistoryDialog>()) != nullptr; }, kShareHold + 1min))
      return false;
    runFor(500ms);  // its tiles decode the share's photos
    const QList<BatchThumbnail*> tiles = dialog->tiles();
    const auto tile = std::find_if(tiles.begin(), tiles.end(), [](BatchThumbnail* t) { return !t->alreadyAdded(); });
    if (tile == tiles.end()) return false;
    (*tile)->click();
    runFor(500ms);
    if (dialog) dialog->closeButton()->click();
    const bool closed = runUntil([&] { return !dialog; }, kShareHold + 1min);
    std::printf("  the photo was %s\n", images.images().size() > before ? "added" : "not added");
    return closed;
  });
}

// A copy of each photo on screen, and their pages prepared in the background
// while the share still answers.
bool prepareSharePrint(Bench& b) {
  if (!prepareShare(b)) return false;
  // The print shows its preview over the panel it was started from, and
  // only when that panel is on screen: else it goes to the printer unseen.
  b.window->show();
  ServiceLocator::get<ImageManager>().setDuplicateCountForAllImages(1);
  homeOf(b)->rebuild();
  runFor(1s);
  return runUntil([] { return !ServiceLocator::get<BackgroundPrintPreparer>().isPreparing(); }, 5min);
}

// Print pressed on the share's photos; the preview, once it shows, cancelled.
bool sharePrint(Bench& b) {
  HomePageState* home = homeOf(b);
  if (!home) return false;
  PrintSidebar* panel = home->printPanel();
  return withShareHeld([&] {
    panel->printButton()->click();
    QPointer<PrintPreviewDialog> preview;
    bool printing = false;
    const bool ended = runUntil([&] {
      printing = printing || panel->state().isPrinting();
      return (preview = shownWidget<PrintPreviewDialog>()) != nullptr || (printing && !panel->state().isPrinting());
    }, kShareHold + 3min);
    if (preview) {
      std::printf("  the preview showed\n");
    } else {
      // Why: the print ends without a preview when its panel is not shown, or
      // when it left every photo out (named in its message).
      const MessageBar* bar = MessageBar::current(panel);
      std::printf("  no preview (%s; the print panel %s shown): %s\n", ended ? "the print ended" : "still printing",
                  panel->isVisible() ? "was" : "was not",
                  bar ? qPrintable(bar->text()) : "no message");
    }
    if (preview) preview->reject();
    return ended && preview && runUntil([&] { return !panel->state().isPrinting(); }, 1min);
  });
}

// The upload dialog, the chooser process, opened at `start` while the share
// is held, left to show its folder for a second, then cancelled from the
// window, which names that folder meanwhile.
bool shareFileDialog(Bench& b, const QString& start) {
  HomePageState* home = homeOf(b);
  if (!home) return false;
  b.window->show();
  (void)PrintPreferencesService::saveLastImportDir(start);
  b.dialogs->chooser = true;
  const bool done = withShareHeld([&] {
    QElapsedTimer opening;
    opening.start();
    home->importController()->uploadImages();
    QPointer<ChooserOverlay> overlay;
    if (!runUntil([&] {
          overlay = b.window->findChild<ChooserOverlay*>();
          return overlay && overlay->folderText().contains(start);
        }, kShareHold + 1min))
      return false;
    std::printf("  the window named the chooser's folder after %lld ms\n", static_cast<long long>(opening.elapsed()));
    runFor(1s);
    if (overlay) overlay->cancelButton()->click();
    return runUntil([&] { return overlay.isNull(); }, 1min);
  });
  b.dialogs->chooser = false;
  return done;
}

bool shareDialogAtShare(Bench& b) { return shareFileDialog(b, shared.share); }
bool shareDialogAtLink(Bench& b) { return shareFileDialog(b, shared.linking); }

}  // namespace

extern "C" int fsync(int fd) { return slowSync(SYS_fsync, fd); }
extern "C" int fdatasync(int fd) { return slowSync(SYS_fdatasync, fd); }

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  PrivateCups& cups = PrivateCups::instance();  // sets the print environment first
  QApplication application(argc, argv);

  struct Phase {
    const char* key;  // chosen on the command line
    const char* name;
    std::function<bool(Bench&)> run;  // empty: not built yet
    std::function<bool(Bench&)> prepare = {};  // run before the phase's figures start
  };
  const Phase phases[] = {
      {"import", "import 500 photos of 12 MP", importPhotos},
      {"scroll", "scroll the grid top to bottom", scrollGrid},
      {"channels", "host channels under load", hostChannelsUnderLoad},
      {"prepare", "background preparation, 40 pages", backgroundPreparation},
      {"dialog", "printer dialog, slow print server", printerDialog},
      {"print", "print 2 pages, slow print server", printTwoPages},
      {"printslow", "print 2 pages on a slow disk and a slow server", printOnSlowDiskAndServer},
      {"designer", "designer: drag an element, 20 saved", designerDrag, prepareDesigner},
      {"divider", "collage: drag a column divider", collageDividerDrag, prepareCollage},
      {"pan", "collage: pan a photo in its cell", collageCellPan, prepareCollage},
      // "share" on the command line runs these five.
      {"shareimport", "share held 10 s: import from it", shareImport, prepareShare},
      {"sharehistory", "share held 10 s: history, + on its photo", shareHistory, prepareShare},
      {"shareprint", "share held 10 s: Print its photos", sharePrint, prepareSharePrint},
      {"sharedialog", "share held 10 s: upload dialog at it", shareDialogAtShare, prepareShare},
      {"sharelink", "share held 10 s: upload dialog, a link into it", shareDialogAtLink, prepareShare},
  };
  // `ui_stalls import scroll` runs only those phases (in the table's order);
  // no arguments run them all; `share` stands for the five phases with the
  // share held. A phase that needs an earlier one's work (scroll after
  // import, print and printslow after prepare) fails without it.
  const QStringList chosen = QCoreApplication::arguments().mid(1);
  const auto isChosen = [&](const Phase& p) {
    const QString key = QLatin1String(p.key);
    return chosen.isEmpty() || chosen.contains(key) ||
           (chosen.contains(QStringLiteral("share")) && key.startsWith(QStringLiteral("share")));
  };
  for (const QString& key : chosen) {
    if (key != QStringLiteral("share") &&
        std::none_of(std::begin(phases), std::end(phases), [&](const Phase& p) { return key == QLatin1String(p.key); })) {
      std::fprintf(stderr,
                   "ui_stalls: no phase %s (import, scroll, channels, prepare, dialog, print, printslow, designer, "
                   "divider, pan, share or one of its shareimport, sharehistory, shareprint, sharedialog, sharelink)\n",
                   qPrintable(key));
      return 2;
    }
  }

  Bench b;
  const QDir dir(b.dir.path());
  for (const char* sub : {"work", "config", "cache", "data", "photos"}) dir.mkpath(QString::fromLatin1(sub));
  setenv("STICKORA_WORK_DIR", dir.filePath("work").toUtf8().constData(), 1);
  setenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8().constData(), 1);
  setenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8().constData(), 1);
  setenv("XDG_DATA_HOME", dir.filePath("data").toUtf8().constData(), 1);

  if (!cups.start() || !cups.addPrinter("Photo", "Photo printer") || !cups.setServerDefault("Photo")) {
    std::fprintf(stderr, "ui_stalls: the private print server did not start: %s\n", cups.why().c_str());
    return 1;
  }
  // Every print query of this process goes through the slow server.
  SlowPrintServer slow(cups.dir() / "cups.sock", kAnswerDelay);
  if (!slow.listening()) return 1;
  setenv("CUPS_SERVER", slow.address().c_str(), 1);
  // libcups keeps the server per thread: this one may have asked the private server directly.
  cupsSetServer(slow.address().c_str());

  std::printf("writing %d photos of 4000 x 3000...\n", kPhotos);
  for (int i = 0; i < kPhotos; ++i) b.photos << writePhoto(QDir(dir.filePath("photos")), i);
  // Only the import phase uses them: a run of other phases need not write 1 GB.
  QStringList imported;
  if (chosen.isEmpty() || chosen.contains(QStringLiteral("import"))) {
    std::printf("writing %d photos to import (kept for the next run)...\n", kImported);
    imported = writeImportPhotos();
  }

  // The host's side, as its window sets it up.
  b.host = std::make_unique<benchsupport::BenchHost>(b.messenger, dir.filePath("config/user_settings.json"),
                                                     STICKORA_TILEPRESS);
  b.thumbnails = std::make_unique<engine::MethodChannel>(&b.messenger, host::kThumbnailChannelName);
  b.mediaInfo = std::make_unique<engine::MethodChannel>(&b.messenger, host::kMediaInfoChannelName);
  b.media = std::make_unique<host::MediaChannels>(*b.thumbnails, *b.mediaInfo);

  // The application's start-up into its window.
  auto view = std::make_unique<engine::EngineView>();
  view->resize(1280, 800);
  if (!benchsupport::startInView(*view, b.messenger, dir.filePath("data/preferences.json"))) return 1;
  b.host->ctx.window = view.get();
  b.window = view.get();
  auto dialogs = std::make_unique<BenchDialogs>(imported);
  b.dialogs = dialogs.get();
  ServiceLocator::registerSingleton<FileDialogs>(std::move(dialogs));
  // The window's first layout and paint belong to the start-up, not to the first phase.
  runFor(1s);

  // The host writes its own lines as it goes: the table comes at the end.
  StallMonitor monitor;
  std::vector<std::string> rows;
  char row[256];
  for (const Phase& phase : phases) {
    if (!isChosen(phase)) continue;
    if (!phase.run) {
      std::snprintf(row, sizeof row, "%-48s %8s %12s %10s %8s %16s %16s  %s", phase.name, "-", "-", "-", "-", "-",
                    "-", "not built yet");
      rows.emplace_back(row);
      continue;
    }
    const bool prepared = !phase.prepare || phase.prepare(b);
    monitor.begin(QString::fromLatin1(phase.name));
    const bool ok = prepared && phase.run(b);
    monitor.end();
    const StallMonitor::Figures& f = monitor.figures().back();
    char inside[32];
    std::snprintf(inside, sizeof inside, "%.1f / %.1f", f.longestCpuMs, f.longestQueuedMs);
    char own[32];
    std::snprintf(own, sizeof own, "%.1f / %.1f", f.mostCpuMs, f.cpuP99Ms);
    std::snprintf(row, sizeof row, "%-48s %8d %12.1f %10.1f %8d %16s %16s  %s", phase.name, f.gaps, f.longestMs,
                  f.p99Ms, f.over50Ms, inside, own, ok ? "done" : "FAILED");
    rows.emplace_back(row);
  }
  std::fflush(stdout);
  std::printf("\n%-48s %8s %12s %10s %8s %16s %16s  %s\n", "phase", "gaps", "longest ms", "p99 ms", ">50 ms",
              "cpu / queued ms", "cpu most / p99", "outcome");
  for (const std::string& r : rows) std::printf("%s\n", r.c_str());
  b.host->printing.reset();
  // The window and the services go while the application lives: their workers
  // may still be decoding pictures with its image plugins.
  b.host->ctx.window = b.window = nullptr;
  view.reset();
  ServiceLocator::resetForTesting();
  return 0;
}
