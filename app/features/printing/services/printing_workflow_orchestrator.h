// Turns photos into printed pages: prepares page files ahead of time through
// the print caches and the host's page-grid job, prints a prepared job after
// the page preview, renders and prints in one go on the direct path, and
// deletes a print's files some time after it was sent.
//
// Process-wide (registered at start-up from makeDefault). Everything runs on
// the UI thread; pictures are baked, composed, copied and pruned on workers,
// and the photo and frame files are looked at on workers only: a share that
// stopped answering never holds the window.
// Working folder layout (base::workDirPath()):
//   print_bg_<ms>/, print_<ms>/   one folder per preparation or direct print
//   frame_cache/fb_<hash>.png     colour-baked frame files     (500 files)
//   prerender_cache/pr_<hash>.jpg pre-rendered cells           (4000 files)
//   page_cache/pg_<hash>.jpg      finished pages               (3000 files)
// Cached files older than 6 hours go at the end of each preparation.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/image_item.h"
#include "app/core/models/result.h"
#include "app/core/services/file_work_pool.h"
#include "app/features/printing/domain/native_v2_adapter.h"
#include "app/features/printing/domain/print_cache_keys.h"
#include "app/features/printing/domain/print_cell_list.h"
#include "app/features/printing/domain/print_page_geometry.h"
#include "app/features/printing/models/background_print_settings.h"
#include "app/features/printing/models/direct_print_request.h"
#include "app/features/printing/models/paper_size_model.h"
#include "app/features/printing/models/prepared_print_job.h"
#include "app/features/printing/models/print_progress_callback.h"
#include "app/features/printing/models/print_sending_callback.h"
#include "app/features/printing/platform/printing_channel_gateway.h"
#include "app/features/printing/services/page_grid_job.h"
#include "app/features/printing/services/print_cell_renderer.h"
#include "app/features/printing/services/print_clock.h"
#include "app/features/printing/services/print_preview.h"

class PrintingWorkflowOrchestrator : public QObject {
  Q_OBJECT
 public:
  struct Options {
    std::chrono::milliseconds pollInterval{100};
    // A page-grid job that makes no page for this long fails; its finished
    // pages are kept for the next run (PageGridJob::Options::stallLimit).
    std::chrono::milliseconds gridJobStallLimit{PageGridJob::Options().stallLimit};
    // Lets the progress dialog show a stage before the work behind it.
    std::chrono::milliseconds stageDelay{50};
    // A print's files are deleted this long after it was sent.
    std::chrono::milliseconds cleanupDelay{std::chrono::seconds(300)};
    // Pre-renders that read, decode and compose at once.
    int concurrentCells = 2;
  };

  struct Dependencies {
    PrintingChannelGateway gateway = PrintingChannelGateway();  // default: the registered host channel
    std::shared_ptr<PrintClock> clock;  // null: the system clock
    // The page preview; without one, a print from a shown screen fails.
    std::shared_ptr<PrintPreview> preview;
    PrintCellRenderer::StyleStep styleStep;  // empty: the registered AdvancedEffectsService
    NativeV2Adapter adapter;
  };

  // Page-grid request and clean-up constants of both paths.
  static constexpr int kPageCacheLimit = 3000;
  static constexpr int kPreRenderCacheLimit = 4000;
  static constexpr int kFrameCacheLimit = 500;

  static std::unique_ptr<PrintingWorkflowOrchestrator> makeDefault();

  explicit PrintingWorkflowOrchestrator(Dependencies dependencies, Options options, QObject* parent = nullptr);
  explicit PrintingWorkflowOrchestrator(Dependencies dependencies);
  ~PrintingWorkflowOrchestrator() override;

  // The print panel installs its preview dialog here.
  void setPreview(std::shared_ptr<PrintPreview> preview) { preview_ = std::move(preview); }

  // The page files of a whole print, reusing cached frames, cells and pages
  // and asking the host only for the pages it cannot take from the cache.
  // Failures: "NO_IMAGES" (no copies at all), "GRID_ERROR" (the page-grid
  // job), "PREPARE_ERROR" (anything else, a throwing progress callback
  // included). Virtual so that the preparer's tests can stand in for it.
  virtual QCoro::Task<Result<PreparedPrintJob>> prepareForPrint(QList<ImageItem> images,
                                                                PrintProgressCallback onProgress,
                                                                BackgroundPrintSettings settings);

  // Names the job a state of the photos and settings prints: equal for equal
  // pages within one run of the program. The files' sizes and times are
  // asked on a worker. Virtual so that the preparer's tests can stand in for it.
  virtual QCoro::Task<QString> buildCacheKey(QList<ImageItem> images, BackgroundPrintSettings settings);
  // The same from the stamps of the photos and frame files (stampPrintFiles).
  QString cacheKeyFor(const QList<ImageItem>& images, const BackgroundPrintSettings& settings,
                      const FileStamps& stamps) const;
  // The size and time of every photo with copies and of every frame file, asked on a worker.
  QCoro::Task<FileStamps> stampPrintFiles(QList<ImageItem> images);

  // Shows the preview over `context` (every page is printed without one when
  // the screen is gone), prints the chosen pages with the printer's stored
  // settings and deletes the job's files after the clean-up delay. Of
  // `settings` only dpi and the gamma factor are read. Failures: "CANCELLED"
  // (the preview was closed or no page chosen: nothing printed, files
  // deleted later), "PRINTER_UNAVAILABLE" (CUPS refused the printer: its
  // queue rejects jobs, it is gone, or the server cannot be reached; the
  // message says which), "EXECUTE_ERROR". Success: the number of pages sent.
  // `onSending` runs when the preview has closed, just before the pages go to
  // the host with the print's tag.
  QCoro::Task<Result<int>> executePrint(QPointer<QWidget> context, PreparedPrintJob job, PaperSizeModel paper,
                                         QString printerName, BackgroundPrintSettings settings,
                                         PrintSendingCallback onSending = {}, PreviewCompanion companion = {});

  // Renders every copy into a fresh "print_<ms>" folder without the caches,
  // then previews and prints like executePrint. Failures: "NO_IMAGES",
  // "GRID_ERROR", "CANCELLED", "PRINTER_UNAVAILABLE", "ADV_PRINT_ERROR".
  // Success: the pages sent.
  QCoro::Task<Result<int>> printImagesWithLayoutAdvanced(DirectPrintRequest request);

  // Any of top, right, bottom, left not 0 (a missing key counts 0).
  static bool hasNonZeroMargins(const MarginsMm& marginsMm);
  // "[GRID_RULES] path-decision ..." of the direct path.
  static QString gridRulesLine(const DirectPrintRequest& request, const std::optional<MagnetSizeModel>& magnet);

  // Clean-ups waiting for their delay.
  int pendingCleanups() const { return static_cast<int>(cleanups_.size()); }

 private:
  // `leftOut`: the photos an earlier pass found no picture of; `images` no
  // longer gives them copies.
  QCoro::Task<Result<PreparedPrintJob>> runPreparation(QList<ImageItem> images, PrintProgressCallback onProgress,
                                                       BackgroundPrintSettings settings, QString key,
                                                       FileStamps stamps, QStringList leftOut = {});
  QCoro::Task<Result<int>> printDirect(DirectPrintRequest request);

  // The frame file of each kind for this print, colour-baked where adjusted:
  // into `frameCache` (reused when there; named after the frame file's stamp
  // in `stamps`) or, without it, into the print folder.
  QCoro::Task<std::map<FrameType, QString>> bakeFrameColours(QString printFolder, QString frameCache,
                                                             bool directPath, FileStamps stamps = {});
  // Starts the pre-render of every cell that needs one and collects them in
  // groups of five, reporting progress after each group. A cache file is
  // named from `stamps`.
  QCoro::Task<std::vector<std::optional<PreRenderResult>>> preRenderCells(
      QList<PrintCell> cells, PageGeometry geometry, int jpegQuality, QString printFolder,
      std::optional<QString> preRenderCache, PrintProgressCallback onProgress, FileStamps stamps = {});
  // What the compositor is to draw each photo from (PrintSourceProvider::
  // getPrintSource, a copy made now going into `printFolder`), reporting each;
  // a photo without an entry has no such picture and its cells are left out.
  // Without the registered print sources, the photos themselves.
  QCoro::Task<QHash<QString, QString>> printSources(QStringList photos, int maxEdge, QString printFolder,
                                                    PrintProgressCallback onProgress);
  // What the pre-render of `cell` is made from, its files' stamps taken from `stamps`.
  static PreRenderInputs preRenderInputs(const PrintCell& cell, const PageGeometry& geometry, int jpegQuality,
                                         const FileStamps& stamps);

  // The preview (when the screen is shown) and the print request. The number
  // of pages sent, 0 when the preview was closed or no page chosen; throws on
  // errors. Schedules the clean-up of `cleanupPaths` unless it throws. The
  // host prints a page only while its content has its hash in `pageHashes`
  // (one per page; without them, hashed before the preview).
  QCoro::Task<int> previewAndPrint(QPointer<QWidget> context, int dpi, QStringList pagePaths, QStringList pageHashes,
                                    PaperSizeModel paper,
                                    QString printerName, double gamma, bool isLandscape, double paperShortMm,
                                    double paperLongMm, int rows, int columns, QStringList cleanupPaths,
                                    PrintSendingCallback onSending = {}, PreviewCompanion companion = {});

  // Throws PageGeometryError for a layout that cannot be printed.
  PageGeometry geometryFor(int columns, int rows, const MarginsMm& margins, int dpi,
                           const std::optional<PaperSizeModel>& paper) const;
  PageGridJob::Options gridJobOptions(QString failureWithoutMessage) const;

  // Deletes the paths after the clean-up delay (see printfiles::removePrintFiles).
  void scheduleCleanup(QStringList paths);
  // Prunes the caches on a worker; nobody waits for it.
  void startPrune(QString workDir, bool preRenderCache, bool frameCache);

  Dependencies deps_;
  std::shared_ptr<PrintClock> clock_;
  std::shared_ptr<PrintPreview> preview_;
  Options options_;
  std::unique_ptr<PrintCellRenderer> renderer_;
  QThreadPool files_;  // page copies, pruning, clean-ups
  // The photo and frame files' sizes and times, each within the file limit:
  // a file on a share that stopped answering holds neither this preparation
  // nor the next.
  std::unique_ptr<FileWorkPool> looks_;
  std::map<int, std::unique_ptr<PrintClock::Timer>> cleanups_;
  int nextCleanupId_ = 0;
};
