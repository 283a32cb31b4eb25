// The orchestrator's preparation: a print's page files made ahead of time, from the frame, cell and page caches.
#include "app/features/printing/services/printing_workflow_orchestrator.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <vector>

#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/printing/domain/print_cache_keys.h"
#include "app/features/printing/platform/print_cache_files.h"
#include "app/features/printing/services/printing_workflow_support.h"

using namespace printworkflow;

namespace {

bool copyAll(const std::vector<std::pair<QString, QString>>& copies, std::vector<bool>* ok) {
  bool all = true;
  for (const auto& [from, to] : copies) {
    const bool copied = PrintCacheFiles::copyReplacing(from, to);
    if (ok) ok->push_back(copied);
    all = all && copied;
  }
  return all;
}

// Cached pages into this print's page files; a cached page whose content
// changed since it was stored is not used, so it is rendered again.
void copyCachedPages(const std::vector<std::pair<QString, QString>>& pages, std::vector<bool>* ok) {
  for (const auto& [cached, page] : pages) {
    // A page not cached yet is simply rendered.
    const bool there = PrintCacheFiles::isFile(cached);
    const bool taken = there && PrintCacheFiles::takeCachedPage(cached, page);
    if (there && !taken) AppConsole::print(QStringLiteral("BG_PREPARER: changed cached page, rendered again: ") + cached);
    ok->push_back(taken);
  }
}

void storeCachedPages(const std::vector<std::pair<QString, QString>>& pages) {
  for (const auto& [page, cached] : pages) (void)PrintCacheFiles::storeCachedPage(page, cached);
}

}  // namespace

QCoro::Task<FileStamps> PrintingWorkflowOrchestrator::stampPrintFiles(QList<ImageItem> images) {
  QStringList files;
  for (const ImageItem& photo : images)
    if (photo.duplicateCount > 0) files.append(photo.path);
  if (auto* frames = ServiceLocator::tryGet<FrameManager>()) {
    for (const FrameType type : kFramedFrameTypes) files.append(frames->drawableCopyForType(type).value_or(QString()));
  }
  files.removeAll(QString());
  files.removeDuplicates();
  std::vector<QFuture<std::optional<FileStamp>>> looking;
  looking.reserve(size_t(files.size()));
  for (const QString& file : files)
    looking.push_back(looks_->run(file, [file] { return PrintCacheFiles::stampOf(file); }));
  // A file that gave no answer in time keeps no stamp: its cell cannot be drawn anyway.
  FileStamps stamps;
  for (qsizetype k = 0; k < files.size(); ++k)
    if (const std::optional<FileStamp> stamp = co_await looking[size_t(k)]) stamps.insert(files[k], *stamp);
  co_return stamps;
}

QCoro::Task<QString> PrintingWorkflowOrchestrator::buildCacheKey(QList<ImageItem> images,
                                                                BackgroundPrintSettings settings) {
  auto stamping = stampPrintFiles(images);
  const FileStamps stamps = co_await stamping;
  co_return cacheKeyFor(images, settings, stamps);
}

QString PrintingWorkflowOrchestrator::cacheKeyFor(const QList<ImageItem>& images,
                                                  const BackgroundPrintSettings& settings,
                                                  const FileStamps& stamps) const {
  auto* effects = ServiceLocator::tryGet<EffectsManager>();
  auto* frames = ServiceLocator::tryGet<FrameManager>();
  QList<JobKeyPhoto> photos;
  for (const ImageItem& photo : images) {
    if (photo.duplicateCount < 1) continue;
    JobKeyPhoto entry;
    entry.photo = photo;
    entry.photoStamp = stamps.value(photo.path);
    if (effects) {
      entry.effects = effects->getImageEffects(photo.id);
      entry.preset = effects->getImageStylePreset(photo.id);
    }
    if (frames && photo.frameType != FrameType::None) {
      entry.frameBrightness = frames->getFrameBrightness(photo.frameType);
      entry.frameSaturation = frames->getFrameSaturation(photo.frameType);
      entry.frameTemperature = frames->getFrameTemperature(photo.frameType);
      entry.frameFile = frames->drawableCopyForType(photo.frameType).value_or(QString());
      entry.frameStamp = stamps.value(entry.frameFile);
    }
    photos.append(entry);
  }
  return PrintCacheKeys::jobKey(PrintCacheKeys::jobKeyText(photos, settings, currentMagnet()));
}

QCoro::Task<Result<PreparedPrintJob>> PrintingWorkflowOrchestrator::prepareForPrint(QList<ImageItem> images,
                                                                                   PrintProgressCallback onProgress,
                                                                                   BackgroundPrintSettings settings) {
  if (PrintCellList::expand(images).isEmpty()) co_return noImages();
  std::exception_ptr failure;
  try {
    auto stamping = stampPrintFiles(images);
    FileStamps stamps = co_await stamping;
    const QString key = cacheKeyFor(images, settings, stamps);
    auto preparing =
        runPreparation(std::move(images), std::move(onProgress), std::move(settings), key, std::move(stamps));
    Result<PreparedPrintJob> prepared = co_await preparing;
    co_return prepared;
  } catch (...) {
    failure = std::current_exception();
  }
  co_return Failure{
      GenericError(loc::tr("שגיאה בהכנת ההדפסה: {0}", exceptionText(failure)), QStringLiteral("PREPARE_ERROR"))};
}

QCoro::Task<Result<PreparedPrintJob>> PrintingWorkflowOrchestrator::runPreparation(QList<ImageItem> images,
                                                                                  PrintProgressCallback onProgress,
                                                                                  BackgroundPrintSettings settings,
                                                                                  QString key, FileStamps stamps,
                                                                                  QStringList leftOut) {
  // Every photo was left out: a job without pages, which says so.
  if (!leftOut.isEmpty() && PrintCellList::expand(images).isEmpty()) {
    PreparedPrintJob none;
    none.cacheKey = key;
    none.leftOut = leftOut;
    co_return Success{none};
  }
  const PageGeometry g = geometryFor(settings.cols, settings.rows, settings.marginsMm(), settings.dpi, settings.paper);
  const QString work = workDirOrThrow();
  const QString printFolder = createPrintFolderOrThrow(work, QStringLiteral("print_bg_"));
  const QString frameCache = QDir(work).filePath(QStringLiteral("frame_cache"));
  const QString preRenderCache = QDir(work).filePath(QStringLiteral("prerender_cache"));
  const bool frameCacheOk = PrintCacheFiles::ensureFolder(frameCache);
  const bool preRenderCacheOk = PrintCacheFiles::ensureFolder(preRenderCache);

  // A preparation that does not end with a job leaves nothing behind for
  // long: its folder goes after the clean-up delay (a host job may still be
  // writing into it until then).
  bool succeeded = false;
  struct FolderGuard {
    PrintingWorkflowOrchestrator* self;
    QString folder;
    const bool& succeeded;
    ~FolderGuard() {
      if (!succeeded) self->scheduleCleanup({folder});
    }
  } guard{this, printFolder, succeeded};

  // Frame colours.
  auto baking = bakeFrameColours(printFolder, frameCacheOk ? frameCache : QString(), false, stamps);
  const std::map<FrameType, QString> baked = co_await baking;

  // Cells and their pre-renders.
  const QList<PrintCell> cells = PrintCellList::build(images, g, &effectsOf, frameFilesOf(baked));
  const int cellCount = static_cast<int>(cells.size());
  report(onProgress, 0, cellCount, kPreparingImages);
  auto preRendering = preRenderCells(cells, g, settings.jpegQuality, printFolder,
                                     preRenderCacheOk ? std::optional<QString>(preRenderCache) : std::nullopt,
                                     onProgress, stamps);
  const std::vector<std::optional<PreRenderResult>> preRendered = co_await preRendering;

  const int maxEdge = deps_.adapter.printCopyMaxEdge(settings, PrintSourceProvider::kDefaultMaxEdge);

  // Cell sources: pre-renders here; the print copies below, for the pages
  // that are composed. A cell whose pre-render failed is left out.
  QStringList sources;
  QStringList frames;
  QStringList preRenderedFiles;
  std::vector<bool> preRenderFailed(static_cast<size_t>(cellCount), false);
  for (int i = 0; i < cellCount; ++i) {
    const PrintCell& cell = cells[i];
    if (const auto& result = preRendered[static_cast<size_t>(i)]) {
      preRenderFailed[static_cast<size_t>(i)] = result->path.isEmpty();
      sources.append(result->path);
      frames.append(result->framePath);
      if (result->preRendered) preRenderedFiles.append(result->path);
      continue;
    }
    frames.append(cell.frameFile);
    sources.append(QString());
  }

  QStringList tempFiles;
  for (const QString& file : preRenderedFiles)
    if (!file.contains(QStringLiteral("prerender_cache"))) tempFiles.append(file);
  for (const auto& [type, file] : baked)
    if (!file.contains(QStringLiteral("frame_cache"))) tempFiles.append(file);
  // The folder goes with the job's files, so print folders do not pile up.
  tempFiles.append(printFolder);

  // Pages: from the page cache where possible.
  const int perPage = settings.rows * settings.cols;
  const int pages = PrintPageGeometry::pageCount(cellCount, settings.rows, settings.cols);
  QStringList pagePaths;
  for (int p = 0; p < pages; ++p) pagePaths.append(pagePath(printFolder, p));
  const QString pageCache = QDir(work).filePath(QStringLiteral("page_cache"));
  const bool pageCacheOk = PrintCacheFiles::ensureFolder(pageCache);
  const QString descriptor =
      PrintCacheKeys::pageDescriptor(g, settings.rows, settings.cols, settings.dpi, settings.jpegQuality,
                                     settings.showCutGrid, settings.cutGridWidthMm, settings.gridColor);

  struct PagePlan {
    QString cacheFile;  // "" when the page is not cached
    bool render = false;
    int sameAs = -1;  // an earlier page of this print with the same content
  };
  std::vector<PagePlan> plans(static_cast<size_t>(pages));
  QHash<QString, int> firstWithCacheFile;
  std::vector<std::pair<QString, QString>> fromCache;
  std::vector<int> fromCachePages;
  for (int p = 0; p < pages; ++p) {
    PagePlan& plan = plans[static_cast<size_t>(p)];
    const int first = p * perPage;
    const int last = std::min(first + perPage, cellCount);
    bool transient = !pageCacheOk;
    std::vector<PageHashCell> hashCells;
    for (int i = first; i < last && !transient; ++i) {
      // A page that does not show every cell as asked is neither taken from
      // the cache nor kept in it.
      if (preRenderFailed[static_cast<size_t>(i)]) {
        transient = true;
        break;
      }
      const auto& preRender = preRendered[static_cast<size_t>(i)];
      const QString content =
          preRender && preRender->preRendered
              ? PrintCacheKeys::preRenderContent(preRenderInputs(cells[i], g, settings.jpegQuality, stamps))
              : PrintCacheKeys::photoContent(cells[i].item.path, stamps.value(cells[i].item.path));
      // A frame baked into some preparation's print folder lives only there.
      if (frames[i].contains(QStringLiteral("print_bg_")) || content.contains(QStringLiteral("print_bg_")))
        transient = true;
      hashCells.push_back({content, frames[i], stamps.value(frames[i]), cells[i].effects});
    }
    if (transient) {
      plan.render = true;
      continue;
    }
    plan.cacheFile = QDir(pageCache).filePath(QStringLiteral("pg_") + PrintCacheKeys::pageHash(descriptor, hashCells) +
                                              QStringLiteral(".jpg"));
    if (const auto it = firstWithCacheFile.constFind(plan.cacheFile); it != firstWithCacheFile.cend()) {
      plan.sameAs = *it;
      continue;
    }
    firstWithCacheFile.insert(plan.cacheFile, p);
    fromCache.emplace_back(plan.cacheFile, pagePaths[p]);
    fromCachePages.push_back(p);
  }
  if (!fromCache.empty()) {
    // Taken on a worker: a page not in the cache (or pruned, or changed) is rendered.
    std::vector<bool> copied;
    auto copying = QtConcurrent::run(&files_, &copyCachedPages, fromCache, &copied);
    co_await copying;
    for (size_t k = 0; k < fromCachePages.size(); ++k)
      if (k >= copied.size() || !copied[k]) plans[static_cast<size_t>(fromCachePages[k])].render = true;
  }
  const int toRender = static_cast<int>(std::count_if(plans.begin(), plans.end(), [](const PagePlan& p) { return p.render; }));

  // The print copies of the photos on the pages to compose. Every copy is
  // awaited: the compositors read neither every kind of picture nor a damaged
  // one (a JPEG cut short) that its copy draws. Asked on the workers within
  // the decode limit: a share that stopped answering never holds the window.
  QStringList photos;  // each photo of a cell without a pre-render, once
  QSet<QString> asked;
  for (int p = 0; p < pages; ++p) {
    if (!plans[static_cast<size_t>(p)].render) continue;
    for (int i = p * perPage; i < std::min((p + 1) * perPage, cellCount); ++i) {
      const QString& path = cells[i].item.path;
      if (!preRendered[static_cast<size_t>(i)] && !asked.contains(path)) {
        asked.insert(path);
        photos.append(path);
      }
    }
  }
  auto asking = printSources(photos, maxEdge, printFolder, onProgress);
  const QHash<QString, QString> printCopies = co_await asking;
  QStringList nothingToDraw;
  for (int p = 0; p < pages; ++p) {
    if (!plans[static_cast<size_t>(p)].render) continue;
    for (int i = p * perPage; i < std::min((p + 1) * perPage, cellCount); ++i) {
      if (!preRendered[static_cast<size_t>(i)]) sources[i] = printCopies.value(cells[i].item.path);
      if (sources[i].isEmpty() && !nothingToDraw.contains(cells[i].item.path)) nothingToDraw.append(cells[i].item.path);
    }
  }
  if (!nothingToDraw.isEmpty()) {
    // No picture of them to draw: the pages are laid out again without them,
    // as without a photo the print-time check left out, rather than with
    // blank cells; the operator is told. Each pass leaves out at least one
    // more photo, so the passes end.
    AppConsole::print(QStringLiteral("BG_PREPARER: laying out the pages again without ") +
                      QString::number(nothingToDraw.size()) + QStringLiteral(" photo(s)"));
    for (ImageItem& photo : images)
      if (nothingToDraw.contains(photo.path)) photo.duplicateCount = 0;
    auto again = runPreparation(std::move(images), std::move(onProgress), std::move(settings), std::move(key),
                                std::move(stamps), leftOut + nothingToDraw);
    Result<PreparedPrintJob> prepared = co_await again;
    co_return prepared;
  }

  report(onProgress, 0, pages, kCreatingPages);
  auto settling = clock_->sleep(options_.stageDelay.count());
  co_await settling;
  AppConsole::print(QStringLiteral("BG_PREPARER: page cache — ") + QString::number(pages) + QStringLiteral(" pages, ") +
                    QString::number(pages - toRender) + QStringLiteral(" reused, ") + QString::number(toRender) +
                    QStringLiteral(" to render"));

  if (toRender > 0) {
    GridJobRequest request = gridRequest(g, settings.rows, settings.cols, settings.jpegQuality, settings.showCutGrid,
                                         settings.cutGridWidthMm, settings.gridColor, settings.dpi);
    QList<PrintCell> requestCells;
    for (int p = 0; p < pages; ++p) {
      if (!plans[static_cast<size_t>(p)].render) continue;
      request.outputPaths.append(pagePaths[p]);
      for (int i = p * perPage; i < std::min((p + 1) * perPage, cellCount); ++i) {
        request.imagePaths.append(sources[i]);
        request.framePaths.append(frames[i]);
        requestCells.append(cells[i]);
      }
    }
    request.imageEffects = PrintCellList::requestEffects(requestCells);
    // Set when the run was stopped rather than failed: cancelled or replaced
    // (the progress callback threw), or it made no page within the limit.
    bool stopped = false;
    PageGridJob::OnPending onPending = [&onProgress, &stopped, toRender](int made) {
      try {
        report(onProgress, std::clamp(made, 0, toRender), toRender, kCreatingPages);
      } catch (...) {
        stopped = true;
        throw;
      }
    };
    std::exception_ptr gridFailure;
    try {
      auto running = PageGridJob::run(deps_.gateway, std::move(request), clock_, gridJobOptions(QStringLiteral("Grid creation failed")), onPending);
      co_await running;
    } catch (const PageGridJobStalled&) {
      stopped = true;
      gridFailure = std::current_exception();
    } catch (...) {
      gridFailure = std::current_exception();
    }
    if (gridFailure) {
      const QString why = exceptionText(gridFailure);
      AppConsole::print(QStringLiteral("BG_PREPARER: page-grid job failed: ") + why);
      if (stopped) {
        // The pages made before the stop are kept for the next print of the
        // same pages (the compositor writes a page under its name only once
        // it is whole).
        std::vector<std::pair<QString, QString>> made;
        for (int p = 0; p < pages; ++p) {
          const PagePlan& plan = plans[static_cast<size_t>(p)];
          if (plan.render && !plan.cacheFile.isEmpty()) made.emplace_back(pagePaths[p], plan.cacheFile);
        }
        auto keeping = QtConcurrent::run(&files_, &storeCachedPages, made);
        co_await keeping;
      }
      co_return gridError(why);
    }
  }

  // Page by page: a new page into the cache, a repeat copied from its earlier
  // page, and what the page holds now (the print sends a page only while it
  // still does). Told page by page: storing hundreds of full pages takes
  // minutes on a slow machine, and a print waiting on this preparation takes
  // a long silence for a hung one.
  QStringList pageHashes;
  std::exception_ptr stop;
  int finished = 0;
  for (; finished < pages; ++finished) {
    const PagePlan& plan = plans[static_cast<size_t>(finished)];
    std::vector<std::pair<QString, QString>> toCache;
    std::vector<std::pair<QString, QString>> copies;
    if (plan.render && !plan.cacheFile.isEmpty()) toCache.emplace_back(pagePaths[finished], plan.cacheFile);
    if (plan.sameAs >= 0) copies.emplace_back(pagePaths[plan.sameAs], pagePaths[finished]);
    const QString page = pagePaths[finished];
    auto finishing = QtConcurrent::run(&files_, [toCache, copies, page]() -> std::optional<QString> {
      storeCachedPages(toCache);
      copyAll(copies, nullptr);
      if (!PrintCacheFiles::isFile(page)) return std::nullopt;
      return QString::fromLatin1(PrintCacheFiles::contentHashOf(page));
    });
    const std::optional<QString> hash = co_await finishing;
    // A job reports success only with every page: a missing one is a failure.
    if (!hash) {
      AppConsole::print(QStringLiteral("BG_PREPARER: page file missing: ") + page);
      co_return gridError(QStringLiteral("Page file was not written: ") + page);
    }
    pageHashes.append(*hash);
    try {
      report(onProgress, finished + 1, pages, kComplete);
    } catch (...) {
      stop = std::current_exception();
      ++finished;
      break;
    }
  }
  if (stop) {
    // Stopped or cancelled now: the pages made and not stored yet are kept
    // for the next print of the same pages all the same.
    std::vector<std::pair<QString, QString>> made;
    for (int p = finished; p < pages; ++p) {
      const PagePlan& plan = plans[static_cast<size_t>(p)];
      if (plan.render && !plan.cacheFile.isEmpty()) made.emplace_back(pagePaths[p], plan.cacheFile);
    }
    auto keeping = QtConcurrent::run(&files_, &storeCachedPages, made);
    co_await keeping;
    std::rethrow_exception(stop);
  }

  startPrune(work, preRenderCacheOk, frameCacheOk);
  report(onProgress, pages, pages, kComplete);
  AppConsole::print(QStringLiteral("BG_PREPARER: Windows preparation complete — ") + QString::number(pages) +
                    QStringLiteral(" pages, ") + QString::number(preRenderedFiles.size()) +
                    QStringLiteral(" pre-rendered"));

  PreparedPrintJob job;
  job.cacheKey = key;
  job.pagePaths = pagePaths;
  job.pageHashes = pageHashes;
  job.isLandscape = g.isLandscape;
  job.paperShortMm = g.paperShortMm;
  job.paperLongMm = g.paperLongMm;
  job.rows = settings.rows;
  job.cols = settings.cols;
  job.tempFiles = tempFiles;
  job.leftOut = leftOut;
  succeeded = true;
  co_return Success{job};
}
