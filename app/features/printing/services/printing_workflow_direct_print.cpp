// The orchestrator's direct path: every copy rendered into a fresh print folder without the caches, then printed.
#include "app/features/printing/services/printing_workflow_orchestrator.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <exception>

#include "app/core/services/app_console.h"
#include "app/core/services/print_source_provider.h"
#include "app/features/printing/domain/print_cache_keys.h"
#include "app/features/printing/platform/print_cache_files.h"
#include "app/features/printing/services/printing_workflow_support.h"

using namespace printworkflow;

namespace {

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Writes to the console only and changes nothing. It is called once the cells are built and before
// pre-rendering, so the lines show the geometry that the print then uses.
void diagnosticLines(const PageGeometry& g, const DirectPrintRequest& r, const std::optional<MagnetSizeModel>& magnet,
                     const QList<PrintCell>& cells) {
  // The size is that of the whole grid: a 5 x 7 cm magnet in 3 columns and 2 rows gives 15.0x14.0.
  // The orientation word comes from the geometry, not from these two numbers.
  if (magnet) {
    AppConsole::print(QStringLiteral("DEBUG AUTO-ORIENT: Grid ") + PrintCacheKeys::fixed(magnet->widthCm * r.columns, 1) +
                      QLatin1Char('x') + PrintCacheKeys::fixed(magnet->heightCm * r.rows, 1) +
                      (g.isLandscape ? QStringLiteral("cm → Landscape mode") : QStringLiteral("cm → Portrait mode")));
  }
  AppConsole::print(QStringLiteral("DEBUG PAGE: gridNeedsLandscape=") + flag(g.isLandscape) + QStringLiteral(" paper=") +
                    QString::number(r.paper.width) + QLatin1Char('x') + QString::number(r.paper.height) +
                    QStringLiteral("mm short=") + PrintCacheKeys::shortestReal(g.paperShortMm) + QStringLiteral(" long=") +
                    PrintCacheKeys::shortestReal(g.paperLongMm) + QStringLiteral(" dpi=") + QString::number(r.dpi) +
                    QStringLiteral(" page=") + QString::number(g.pageWidthPx) + QLatin1Char('x') +
                    QString::number(g.pageHeightPx) + QStringLiteral(" rows=") + QString::number(r.rows) +
                    QStringLiteral(" cols=") + QString::number(r.columns));
  // A positive ratio means the geometry limits the cell to the magnet's shape. With a ratio of
  // zero the next branch logs how far the two shapes differ.
  if (g.magnetAspectRatio > 0 && magnet) {
    AppConsole::print(QStringLiteral("DEBUG MAGNET: Using aspect ratio ") + PrintCacheKeys::fixed(g.magnetAspectRatio, 4) +
                      QStringLiteral(" for magnet ") + PrintCacheKeys::shortestReal(magnet->widthCm) + QLatin1Char('x') +
                      PrintCacheKeys::shortestReal(magnet->heightCm) + QStringLiteral("cm, effective cell ") +
                      QString::number(g.effectiveCellWidthPx) + QLatin1Char('x') +
                      QString::number(g.effectiveCellHeightPx));
  } else if (magnet && magnet->widthCm > 0 && magnet->heightCm > 0) {
    double ratio = magnet->widthCm / magnet->heightCm;
    // Turns the magnet to lie the way the cell does before comparing. For a 600x400 cell and a 5 x
    // 7.5 cm magnet, 0.667 becomes 1.5, equal to the cell's ratio, so the difference is 0. The
    // check for positive sides above keeps both divisions finite.
    if ((g.cellWidthPx > g.cellHeightPx) != (magnet->widthCm >= magnet->heightCm)) ratio = 1 / ratio;
    const double diff = std::abs(ratio - static_cast<double>(g.cellWidthPx) / g.cellHeightPx);
    AppConsole::print(QStringLiteral("DEBUG MAGNET: Magnet AR matches cell AR after rotation (diff=") +
                      PrintCacheKeys::fixed(diff, 4) + QStringLiteral(") - no constraint needed"));
  }
  AppConsole::print(QStringLiteral("DEBUG ROTATION: cellWidth=") + QString::number(g.cellWidthPx) +
                    QStringLiteral(" cellHeight=") + QString::number(g.cellHeightPx) + QStringLiteral(" effective=") +
                    QString::number(g.effectiveCellWidthPx) + QLatin1Char('x') +
                    QString::number(g.effectiveCellHeightPx) + QStringLiteral(" isCellPortrait=") +
                    flag(g.isCellPortrait()) + QStringLiteral(" isCellLandscape=") + flag(g.isCellLandscape()));
  if (!cells.isEmpty()) {
    QString values;
    for (const auto& [key, value] : cells.first().effects)
      values += key + QLatin1Char('=') + PrintCacheKeys::fixed(value, 3) + QLatin1Char(' ');
    AppConsole::print(QStringLiteral("DEBUG EFFECTS: first cell ") + cells.first().item.id +
                      QStringLiteral(" preRendered=") + flag(cells.first().preRendered) + QStringLiteral(" effects=") +
                      (values.isEmpty() ? QStringLiteral("none") : values.trimmed()));
  }
}

}  // namespace

bool PrintingWorkflowOrchestrator::hasNonZeroMargins(const MarginsMm& marginsMm) {
  // A side missing from the map counts as 0. The comparison is exact, so even 0.1 mm or a negative
  // value counts as a margin.
  for (const char* side : {"top", "right", "bottom", "left"})
    if (marginsMm.value(QString::fromLatin1(side), 0.0) != 0.0) return true;
  return false;
}

// Builds a log line and decides nothing: the decision in the text is fixed and only the reasons
// vary. One row and two columns with a 3 mm top margin gives
// "not-macOS,per-edge-margins,1x2-layout".
QString PrintingWorkflowOrchestrator::gridRulesLine(const DirectPrintRequest& r,
                                                    const std::optional<MagnetSizeModel>& magnet) {
  QStringList reasons{QStringLiteral("not-macOS")};
  const bool margins = hasNonZeroMargins(r.marginsMm);
  if (margins) reasons.append(QStringLiteral("per-edge-margins"));
  if (r.rows == 1 && r.columns == 2) reasons.append(QStringLiteral("1x2-layout"));
  if (r.rows == 2 && r.columns == 1) reasons.append(QStringLiteral("2x1-layout"));
  // Sides less than 0.01 cm apart are logged as square, so 5 x 5.005 cm is square and 5 x 5.02 cm
  // is not.
  const QString magnetText =
      magnet ? QStringLiteral("id=") + magnet->id + QStringLiteral(" name=") + magnet->name + QLatin1Char(' ') +
                   PrintCacheKeys::shortestReal(magnet->widthCm) + QLatin1Char('x') +
                   PrintCacheKeys::shortestReal(magnet->heightCm) + QStringLiteral("cm square=") +
                   flag(std::abs(magnet->widthCm - magnet->heightCm) < 0.01)
             : QStringLiteral("id=null name=null nullxnullcm square=false");
  return QStringLiteral("[GRID_RULES] path-decision paper={id=") + r.paper.id + QStringLiteral(" name=") +
         r.paper.name + QLatin1Char(' ') + QString::number(r.paper.width) + QLatin1Char('x') +
         QString::number(r.paper.height) + QStringLiteral("mm} layout=") + QString::number(r.rows) +
         QLatin1Char('x') + QString::number(r.columns) + QStringLiteral(" marginsNonZero=") + flag(margins) +
         QStringLiteral(" dpi=") + QString::number(r.dpi) + QStringLiteral(" magnet={") + magnetText +
         QStringLiteral("} decision=native-grid reason=") + reasons.join(QLatin1Char(','));
}

// Wraps printDirect so that what it throws becomes a Result. Failures that printDirect returns
// itself, such as a cancelled print or a grid error, pass through unchanged.
QCoro::Task<Result<int>> PrintingWorkflowOrchestrator::printImagesWithLayoutAdvanced(DirectPrintRequest request) {
  std::exception_ptr failure;
  // Copied first because the request is moved into printDirect, while the failure path still needs
  // the name.
  const QString printerName = request.printerName;
  try {
    // Refused before any page arithmetic: there would be no page to print.
    if (PrintCellList::expand(request.images).isEmpty()) co_return noImages();
    AppConsole::print(gridRulesLine(request, currentMagnet()));
    auto printing = printDirect(std::move(request));
    Result<int> printed = co_await printing;
    co_return printed;
  } catch (...) {
    failure = std::current_exception();
  }
  // Reached only after an exception was caught; the other paths have already returned.
  co_return printFailure(failure, printerName, QStringLiteral("ADV_PRINT_ERROR"));
}

// Runs the stages in a fixed order, each using files from the one before: frames, pre-rendered
// cells, photo copies, page files, then preview and print. The request is taken by value, so it
// lives in the coroutine across its suspensions.
QCoro::Task<Result<int>> PrintingWorkflowOrchestrator::printDirect(DirectPrintRequest r) {
  const PageGeometry g = geometryFor(r.columns, r.rows, r.marginsMm, r.dpi, r.paper);
  const QString work = workDirOrThrow();
  // Created before any rendering because the baked frames, pre-rendered cells, photo copies and
  // pages are all given this folder. If this throws, the guard does not exist yet.
  const QString printFolder = createPrintFolderOrThrow(work, QStringLiteral("print_"));
  // Whatever happens, the folder is removed after the clean-up delay unless
  // a print scheduled that itself.
  bool cleanupScheduled = false;
  // The guard holds a reference to the flag, so it sees the value at the moment the coroutine
  // ends, whether by a return or an exception. It is declared after the flag and so destroyed
  // before it. The orchestrator must outlive the coroutine, since the destructor calls it.
  struct FolderGuard {
    PrintingWorkflowOrchestrator* self;
    QString folder;
    const bool& scheduled;
    ~FolderGuard() {
      if (!scheduled) self->scheduleCleanup({folder});
    }
  } guard{this, printFolder, cleanupScheduled};

  // Used only for the diagnostic lines; the page layout comes from the geometry computed above.
  const std::optional<MagnetSizeModel> magnet = currentMagnet();
  auto baking = bakeFrameColours(printFolder, QString(), true);
  // Awaited before the cells are built, because each cell's frame file is looked up among the
  // baked ones.
  const std::map<FrameType, QString> baked = co_await baking;

  const QList<PrintCell> cells = PrintCellList::build(r.images, g, &effectsOf, frameFilesOf(baked));
  const int cellCount = static_cast<int>(cells.size());
  diagnosticLines(g, r, magnet, cells);
  report(r.onProgress, 0, cellCount, kPreparingImages);
  auto preRendering = preRenderCells(cells, g, r.jpegQuality, printFolder, std::nullopt, r.onProgress);
  // Matched to the cells by index, so it must hold an entry for each cell in the same order. An
  // empty entry means that the cell is drawn from its photo's print copy instead.
  const std::vector<std::optional<PreRenderResult>> preRendered = co_await preRendering;

  // The photos' print copies (the direct path keeps no page or cell of its
  // own, but the copies are the pictures the compositors read).
  const int maxEdge =
      deps_.adapter.printCopyMaxEdge(r.columns, r.marginsMm, r.paper, r.rows, PrintSourceProvider::kDefaultMaxEdge);
  QStringList photos;
  QSet<QString> asked;
  for (int i = 0; i < cellCount; ++i) {
    // Asks for a copy only where one is needed, and once per photo. With cells A, A, B and B
    // already pre-rendered, the list is just A. The set makes the check fast while the list keeps
    // the order of the cells.
    if (preRendered[static_cast<size_t>(i)] || asked.contains(cells[i].item.path)) continue;
    asked.insert(cells[i].item.path);
    photos.append(cells[i].item.path);
  }
  auto asking = printSources(photos, maxEdge, printFolder, r.onProgress);
  const QHash<QString, QString> copies = co_await asking;

  GridJobRequest request =
      gridRequest(g, r.rows, r.columns, r.jpegQuality, r.showCutGrid, r.cutGridWidthMm, r.cutGridColor, r.dpi);
  QStringList preRenderedFiles;
  QStringList leftOut;
  QList<PrintCell> drawn;
  // The image paths, frame paths and drawn cells grow together, so one index means the same cell
  // in all three. A skipped cell must be skipped in all of them, or photos would get their
  // neighbours' frames and effects.
  for (int i = 0; i < cellCount; ++i) {
    QString source;
    QString frame;
    if (const auto& result = preRendered[static_cast<size_t>(i)]) {
      source = result->path;
      frame = result->framePath;
      // Only files marked as pre-rendered are listed for deletion; the path of any other result is
      // drawn but not added to the clean-up.
      if (result->preRendered) preRenderedFiles.append(result->path);
    } else {
      // A photo missing from the copies yields an empty text here, which the check below treats as
      // nothing to draw.
      source = copies.value(cells[i].item.path);
      frame = cells[i].frameFile;
    }
    // No picture of it to draw: it takes no cell, as a photo the print-time
    // check left out, and the operator is told.
    if (source.isEmpty()) {
      // Several copies of one photo are reported once, although each of them loses its cell.
      if (!leftOut.contains(cells[i].item.path)) leftOut.append(cells[i].item.path);
      continue;
    }
    request.imagePaths.append(source);
    request.framePaths.append(frame);
    drawn.append(cells[i]);
  }
  // Built from the drawn cells, not from all cells, to stay in step with the image paths.
  request.imageEffects = PrintCellList::requestEffects(drawn);
  // Called before the return below, so the operator learns which photos were left out even when
  // nothing remains to print.
  if (!leftOut.isEmpty() && r.onLeftOut) r.onLeftOut(leftOut);
  if (drawn.isEmpty()) co_return allLeftOut();
  // Counted after the left-out cells are gone, so later photos move up and a page may be saved: in
  // a 2 x 2 grid, nine cells need three pages but eight need two.
  const int pages = PrintPageGeometry::pageCount(static_cast<int>(drawn.size()), r.rows, r.columns);
  QStringList pagePaths;
  for (int p = 0; p < pages; ++p) pagePaths.append(pagePath(printFolder, p));
  request.outputPaths = pagePaths;

  report(r.onProgress, 0, pages, kCreatingPages);
  auto settling = clock_->sleep(options_.stageDelay.count());
  co_await settling;

  const PrintProgressCallback onProgress = r.onProgress;
  // Captures copies of the callback and the page count, so it does not depend on the request.
  // Clamping keeps the count in range: 4 made of 3 pages is reported as 3.
  PageGridJob::OnPending onPending = [onProgress, pages](int made) {
    report(onProgress, std::clamp(made, 0, pages), pages, kCreatingPages);
  };
  std::exception_ptr gridFailure;
  try {
    // The request is moved into the job, which is why the page paths are also kept in a list of
    // their own for the check and the preview.
    auto running = PageGridJob::run(deps_.gateway, std::move(request), clock_, gridJobOptions(QString()), onPending);
    co_await running;
    // A job that ends without an error is not taken as proof: each page must exist on disk before
    // the preview opens. The first one missing is thrown, and so takes the same path as a failure
    // of the job.
    for (const QString& page : pagePaths)
      if (!PrintCacheFiles::isFile(page)) throw PageGridJobError(("Page file was not written: " + page).toStdString());
  } catch (...) {
    gridFailure = std::current_exception();
  }
  // Errors in making the pages are returned from here as a grid error, so they do not reach the
  // caller's handler and its ADV_PRINT_ERROR code. The guard then schedules the folder's removal.
  if (gridFailure) {
    const QString why = exceptionText(gridFailure);
    AppConsole::print(QStringLiteral("ERROR: Fast grid creation failed: ") + why);
    co_return gridError(why);
  }

  report(r.onProgress, pages, pages, kComplete);
  auto finishing = clock_->sleep(options_.stageDelay.count());
  co_await finishing;
  // A print cancelled or replaced while its pages were made (a frame or a
  // photo on a share may have held them long) opens no preview later.
  if (r.isCancelled && r.isCancelled()) co_return cancelled();

  // The files are listed before the folder that holds the pages, which comes last.
  const QStringList cleanupPaths = pagePaths + preRenderedFiles + QStringList{printFolder};
  auto printing = previewAndPrint(r.context, r.dpi, pagePaths, QStringList(), r.paper, r.printerName, r.gamma,
                                  g.isLandscape, g.paperShortMm, g.paperLongMm, r.rows, r.columns, cleanupPaths,
                                  r.onSending, r.companion);
  const int sent = co_await printing;
  // Set only after the await: if previewAndPrint throws, the flag is still false and the guard
  // schedules the folder's removal itself.
  cleanupScheduled = true;  // by previewAndPrint, with the page files
  // Zero pages sent counts as cancelled, so a Success from here carries a count other than zero.
  if (sent == 0) co_return cancelled();
  co_return Success{sent};
}
