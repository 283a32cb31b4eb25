// The orchestrator's construction and what both print paths share: geometry, frame baking, pre-renders, clean-up.
#include "app/features/printing/services/printing_workflow_orchestrator.h"

#include <QDateTime>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <filesystem>
#include <qcoro/qcorofuture.h>
#include <vector>

#include "app/core/services/app_console.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/print_file_cleanup.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/printing/domain/print_cache_keys.h"
#include "app/features/printing/platform/print_cache_files.h"
#include "app/features/printing/services/printing_workflow_support.h"
#include "base/work_dir.h"

using namespace printworkflow;

namespace {

// The length is passed along because a string view need not end in a null character.
QString latin(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

std::unique_ptr<PrintingWorkflowOrchestrator> PrintingWorkflowOrchestrator::makeDefault() {
  return std::make_unique<PrintingWorkflowOrchestrator>(Dependencies());
}

// deps_ has to be declared before clock_, preview_ and renderer_ in the class: members are
// initialised in declaration order, and those three read from it.
PrintingWorkflowOrchestrator::PrintingWorkflowOrchestrator(Dependencies dependencies, Options options, QObject* parent)
    : QObject(parent),
      deps_(std::move(dependencies)),
      clock_(deps_.clock ? deps_.clock : PrintClock::system()),
      preview_(deps_.preview),
      options_(options),
      renderer_(std::make_unique<PrintCellRenderer>(options.concurrentCells, deps_.styleStep)),
      looks_(std::make_unique<FileWorkPool>(FileWorkLane::PrintFileLooks, FileWorkPool::kDefaultLimit)) {
  files_.setObjectName(QStringLiteral("print_workflow_files"));
  // One thread turns the pool into a queue: hashing, prunes and deletions handed to files_ run one
  // after another and never overlap.
  files_.setMaxThreadCount(1);
}

PrintingWorkflowOrchestrator::PrintingWorkflowOrchestrator(Dependencies dependencies)
    : PrintingWorkflowOrchestrator(std::move(dependencies), Options()) {}

PrintingWorkflowOrchestrator::~PrintingWorkflowOrchestrator() {
  // The timers are dropped first, then the wait lets work already queued on files_ finish while
  // the members still exist. Clean-ups whose delay has not run out are not run early.
  cleanups_.clear();
  files_.waitForDone();
}

PageGeometry PrintingWorkflowOrchestrator::geometryFor(int columns, int rows, const MarginsMm& margins, int dpi,
                                                       const std::optional<PaperSizeModel>& paper) const {
  // Missing paper is an error, not a reason to fall back on a default size. The magnet is read at
  // each call, so the geometry follows the one current at that moment.
  if (!paper) throw PageGeometryError("no paper to print on");
  return PrintPageGeometry::compute(columns, rows, margins, dpi, *paper, currentMagnet());
}

PageGridJob::Options PrintingWorkflowOrchestrator::gridJobOptions(QString failureWithoutMessage) const {
  PageGridJob::Options o;
  o.pollInterval = options_.pollInterval;
  o.stallLimit = options_.gridJobStallLimit;
  o.failureWithoutMessage = std::move(failureWithoutMessage);
  return o;
}

QCoro::Task<std::map<FrameType, QString>> PrintingWorkflowOrchestrator::bakeFrameColours(QString printFolder,
                                                                                         QString frameCache,
                                                                                         bool directPath,
                                                                                         FileStamps stamps) {
  // Holds only the frame types that got a baked file. A type is absent when it has no file, its
  // colours are neutral or its bake failed, so callers must treat absence as normal.
  std::map<FrameType, QString> baked;
  auto* frames = ServiceLocator::tryGet<FrameManager>();
  if (!frames) co_return baked;
  for (const FrameType type : kFramedFrameTypes) {
    const std::optional<QString> file = frames->drawableCopyForType(type);
    if (!file || file->isEmpty()) continue;
    const double b = frames->getFrameBrightness(type);
    const double s = frames->getFrameSaturation(type);
    const double t = frames->getFrameTemperature(type);
    if (ColorMatrixBuilder::frameColorIsNeutral(b, s, t)) continue;

    FrameBakeJob job;
    job.type = type;
    job.source = *file;
    job.matrix = ColorMatrixBuilder::createFrameColorMatrix(b, s, t);
    if (!frameCache.isEmpty()) {
      // The file's time, its path and the three colour values all go into the name. Changing any
      // of them leads to a new name, so an outdated bake is not picked up again.
      const qint64 mtime = stamps.value(*file).mtimeMs;
      job.target = QDir(frameCache).filePath(
          QStringLiteral("fb_") + PrintCacheKeys::fnv1aHex(PrintCacheKeys::frameBakeKeyText(type, b, s, t, mtime, *file)) +
          QStringLiteral(".png"));
      if (PrintCacheFiles::isFile(job.target)) {
        baked[type] = job.target;
        continue;
      }
    } else {
      // Here the name depends on the type alone, which is enough because the print folder belongs
      // to one print and each type is baked once.
      job.target = QDir(printFolder).filePath(QStringLiteral("frame_baked_") + latin(frameTypeKey(type)) +
                                              QStringLiteral(".png"));
    }
    // Copied before the job is moved away, since the path is needed again once the bake has
    // finished.
    const QString target = job.target;
    auto baking = renderer_->bakeFrame(std::move(job));
    const QString why = co_await baking;
    // The renderer answers with an empty text on success and the reason otherwise. A failed bake
    // is logged and the loop goes on to the next type.
    if (why.isEmpty()) {
      baked[type] = target;
    } else {
      AppConsole::print((directPath ? QStringLiteral("WARNING: Failed to bake frame effects for ")
                                    : QStringLiteral("BG_PREPARER: Frame baking failed for ")) +
                        latin(frameTypeName(type)) + QStringLiteral(": ") + why);
    }
    // Gives the event loop a turn between bakes so that the window stays responsive.
    co_await yieldToEventLoop();
  }
  co_return baked;
}

PreRenderInputs PrintingWorkflowOrchestrator::preRenderInputs(const PrintCell& cell, const PageGeometry& geometry,
                                                              int jpegQuality, const FileStamps& stamps) {
  // These values name the cache file, so they must cover whatever shapes the picture in
  // preRenderCells. If a new field of the job alters the result, add it here too; otherwise cells
  // made with different values would share one file.
  PreRenderInputs inputs;
  inputs.photo = cell.item;
  inputs.photoStamp = stamps.value(cell.item.path);
  inputs.framePath = cell.frameFile;
  // A baked frame's name already says what it holds.
  inputs.frameStamp = stamps.value(cell.frameFile);
  inputs.cellWidth = geometry.effectiveCellWidthPx;
  inputs.cellHeight = geometry.effectiveCellHeightPx;
  inputs.turned = cell.turned;
  inputs.jpegQuality = jpegQuality;
  if (auto* effects = ServiceLocator::tryGet<EffectsManager>()) {
    inputs.effects = effects->getImageEffects(cell.item.id);
    inputs.preset = effects->getImageStylePreset(cell.item.id);
  }
  return inputs;
}

// Works in two passes: the first creates a task for each cell that needs one, the second awaits
// them in order. The result has one slot per cell, and a cell that is not pre-rendered keeps an
// empty slot.
QCoro::Task<std::vector<std::optional<PreRenderResult>>> PrintingWorkflowOrchestrator::preRenderCells(
    QList<PrintCell> cells, PageGeometry geometry, int jpegQuality, QString printFolder,
    std::optional<QString> preRenderCache, PrintProgressCallback onProgress, FileStamps stamps) {
  auto* effects = ServiceLocator::tryGet<EffectsManager>();
  std::vector<QCoro::Task<PreRenderResult>> tasks;
  // Maps a task back to its cell. If cells 0 and 2 of three are pre-rendered, this holds 0, 2, and
  // the result of task 1 goes into slot 2.
  std::vector<int> taskCells;
  for (int i = 0; i < cells.size(); ++i) {
    const PrintCell& cell = cells[i];
    if (!cell.preRendered) continue;
    PreRenderJob job;
    job.cellIndex = i;
    job.photo = cell.item;
    // Read in the same pass as the inputs of the cache name below, with no suspension in between,
    // so the job and its file name describe the same state of the effects.
    if (effects) {
      job.effects = effects->getImageEffects(cell.item.id);
      job.preset = effects->getImageStylePreset(cell.item.id);
    }
    job.frameFile = cell.frameFile;
    job.cellWidth = geometry.effectiveCellWidthPx;
    job.cellHeight = geometry.effectiveCellHeightPx;
    job.turned = cell.turned;
    job.jpegQuality = jpegQuality;
    job.printFolder = printFolder;
    if (preRenderCache) {
      job.cachePath = QDir(*preRenderCache).filePath(
          QStringLiteral("pr_") +
          PrintCacheKeys::fnv1aHex(PrintCacheKeys::preRenderHashText(preRenderInputs(cell, geometry, jpegQuality, stamps))) +
          QStringLiteral(".jpg"));
    }
    tasks.push_back(renderer_->preRender(std::move(job)));
    taskCells.push_back(i);
  }

  std::vector<std::optional<PreRenderResult>> results(static_cast<size_t>(cells.size()));
  // The groups pace the reports and do not limit how many cells render at once; the renderer got
  // that limit when it was built. Twelve tasks report 5, 10 and 12. The total counts the cells, so
  // the last report stays below it when some cells need no pre-render.
  for (size_t start = 0; start < tasks.size(); start += 5) {
    const size_t end = std::min(start + 5, tasks.size());
    for (size_t k = start; k < end; ++k) {
      const PreRenderResult result = co_await tasks[k];
      results[static_cast<size_t>(taskCells[k])] = result;
    }
    report(onProgress, static_cast<int>(end), static_cast<int>(cells.size()), kPreparingImages);
    co_await yieldToEventLoop();
  }
  co_return results;
}

QCoro::Task<QHash<QString, QString>> PrintingWorkflowOrchestrator::printSources(QStringList photos, int maxEdge,
                                                                               QString printFolder,
                                                                               PrintProgressCallback onProgress) {
  using Outcome = PrintSourceProvider::CopyOutcome;
  QHash<QString, QString> sources;
  auto* provider = ServiceLocator::tryGet<PrintSourceProvider>();
  // Each photo then maps to itself, so callers can look up paths the same way with or without the
  // provider.
  if (!provider) {
    for (const QString& path : photos) sources.insert(path, path);
    co_return sources;
  }
  std::vector<QCoro::Task<PrintSourceProvider::PrintCopy>> asking;
  // The requests are all made before the first is awaited. A slow photo delays the reports of
  // those after it, but not the asking for them.
  asking.reserve(size_t(photos.size()));
  for (const QString& path : photos) asking.push_back(provider->getPrintSource(path, maxEdge, printFolder));
  const int count = static_cast<int>(photos.size());
  for (int k = 0; k < count; ++k) {
    const PrintSourceProvider::PrintCopy copy = co_await asking[size_t(k)];
    if (copy.outcome == Outcome::Made) {
      sources.insert(photos[k], copy.path);
    } else {
      AppConsole::print(QStringLiteral("BG_PREPARER: no picture to print of ") + photos[k] +
                        (copy.outcome == Outcome::Unfinished ? QStringLiteral(": no answer in time")
                                                             : QStringLiteral(": it cannot be decoded or kept")) +
                        QStringLiteral("; its cells are left out"));
    }
    // Each photo is reported, so a cancel ends the wait for the rest.
    report(onProgress, k + 1, count, kPreparingImages);
  }
  co_return sources;
}

// --- clean-up ----------------------------------------------------------------------

void PrintingWorkflowOrchestrator::scheduleCleanup(QStringList paths) {
  std::vector<std::filesystem::path> entries;
  for (const QString& path : paths) entries.emplace_back(path.toStdString());
  // Looked up now, not when the timer fires, so the deletion uses the working folder that was
  // current when it was scheduled.
  const std::filesystem::path root = base::workDirPath();
  const int id = ++nextCleanupId_;
  // Guards the callback against running after the orchestrator is gone; the check on self comes
  // before any member is touched.
  QPointer<PrintingWorkflowOrchestrator> self(this);
  std::function<void()> fire = [self, id, entries, root] {
    if (!self) return;
    QThreadPool* files = &self->files_;
    // Copied to locals because the erase below destroys the timer, which may own this closure and
    // its captures. Nothing captured may be used after that line.
    const auto paths = entries;
    const auto workRoot = root;
    self->cleanups_.erase(id);
    (void)QtConcurrent::run(files, [paths, workRoot] { printfiles::removePrintFiles(paths, workRoot); });
  };
  // The map owns the timer until it fires, and its size is what pendingCleanups reports. Ids only
  // count up, so several prints can wait side by side without replacing each other's entry.
  cleanups_[id] = clock_->singleShot(options_.cleanupDelay.count(), std::move(fire));
}

void PrintingWorkflowOrchestrator::startPrune(QString workDir, bool preRenderCache, bool frameCache) {
  const std::filesystem::path root = workDir.toStdString();
  // Taken once, so that the prunes below measure age against the same moment, however long the
  // task waits in the queue.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  (void)QtConcurrent::run(&files_, [workDir, root, now, preRenderCache, frameCache] {
    const QDir dir(workDir);
    PrintCacheFiles::prune(dir.filePath(QStringLiteral("page_cache")), QStringLiteral(".jpg"), kPageCacheLimit, now,
                           root);
    // Hash files are pruned in a call of their own with the same limit as the pages, so they do
    // not use up the pages' allowance.
    PrintCacheFiles::prune(dir.filePath(QStringLiteral("page_cache")), QStringLiteral(".sha256"), kPageCacheLimit,
                           now, root);
    // The flags leave a cache alone when the caller does not ask for it; the page cache is pruned
    // in any case.
    if (preRenderCache)
      PrintCacheFiles::prune(dir.filePath(QStringLiteral("prerender_cache")), QStringLiteral(".jpg"),
                             kPreRenderCacheLimit, now, root);
    if (frameCache)
      PrintCacheFiles::prune(dir.filePath(QStringLiteral("frame_cache")), QStringLiteral(".png"), kFrameCacheLimit,
                             now, root);
  });
}
