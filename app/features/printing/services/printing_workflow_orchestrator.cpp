#include "app/features/printing/services/printing_workflow_orchestrator.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <qcoro/qcorofuture.h>
#include <stdexcept>
#include <vector>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/services/app_console.h"
#include "app/core/services/frame_manager.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/services/effects_manager.h"
#include "app/features/magnet/magnet_size_manager.h"
#include "app/features/printing/domain/print_cache_keys.h"
#include "app/features/printing/platform/print_cache_files.h"
#include "app/core/services/print_file_cleanup.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "base/work_dir.h"

namespace {

const char* const kPreparingImages = "Preparing images";
const char* const kCreatingPages = "Creating print pages...";
const char* const kComplete = "Complete";

void report(const PrintProgressCallback& onProgress, int current, int total, const char* stage) {
  if (onProgress) onProgress(current, total, QString::fromLatin1(stage), std::nullopt);
}

Failure noImages() { return Failure{GenericError(loc::tr("אין תמונות להכנה"), QStringLiteral("NO_IMAGES"))}; }
Failure gridError(const QString& why) {
  return Failure{GenericError(loc::tr("כשל ביצירת דפי הדפסה: {0}", why), QStringLiteral("GRID_ERROR"))};
}
Failure cancelled() { return Failure{GenericError(loc::tr("בחירה בוטלה"), QStringLiteral("CANCELLED"))}; }

// A print failure: when the host said that CUPS refused the printer, that
// cause in the interface's language ("PRINTER_UNAVAILABLE": printing again
// the same way cannot help), else the error's text under `code`.
Failure printFailure(std::exception_ptr error, const QString& printerName, const QString& code) {
  try {
    std::rethrow_exception(error);
  } catch (const ChannelCallError& e) {
    QString text;
    if (e.code() == "PRINTER_NOT_ACCEPTING")
      text = loc::tr("המדפסת {0} אינה מקבלת כעת עבודות הדפסה", loc::isolated(printerName));
    else if (e.code() == "PRINTER_NOT_FOUND")
      text = loc::tr("המדפסת {0} לא נמצאה בשרת ההדפסה; ייתכן שהוסרה", loc::isolated(printerName));
    else if (e.code() == "PRINT_SERVER_UNREACHABLE")
      text = loc::tr("אין חיבור לשרת ההדפסה (CUPS)");
    if (!text.isEmpty()) {
      AppConsole::print(QStringLiteral("ERROR: [PRINT] ") + QString::fromStdString(e.what()));
      return Failure{GenericError(text, QStringLiteral("PRINTER_UNAVAILABLE"))};
    }
  } catch (...) {
  }
  return Failure{GenericError(loc::tr("שגיאה בהדפסה: {0}", exceptionText(error)), code)};
}

QString latin(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

std::optional<MagnetSizeModel> currentMagnet() {
  if (auto* magnets = ServiceLocator::tryGet<MagnetSizeManager>()) return magnets->currentSize();
  return std::nullopt;
}

CellPhotoEffects effectsOf(const ImageItem& photo) {
  CellPhotoEffects out;
  if (auto* effects = ServiceLocator::tryGet<EffectsManager>()) {
    out.effects = effects->getImageEffects(photo.id);
    out.hasStylePreset = effects->getImageStylePreset(photo.id) != StylePreset::none;
  }
  return out;
}

// The frame file of a kind for this print: its baked copy, else FrameManager's file.
PrintCellList::FrameFileOf frameFilesOf(std::map<FrameType, QString> baked) {
  return [baked = std::move(baked)](FrameType type) -> QString {
    if (const auto it = baked.find(type); it != baked.end()) return it->second;
    if (auto* frames = ServiceLocator::tryGet<FrameManager>()) return frames->getFrameFileForType(type).value_or(QString());
    return {};
  };
}

QString workDirOrThrow() {
  std::string why;
  const std::filesystem::path dir = base::ensureWorkDir(&why);
  if (dir.empty()) throw std::runtime_error("Cannot use the working folder: " + why);
  return QString::fromStdString(dir.string());
}

QString createPrintFolderOrThrow(const QString& workDir, const QString& prefix) {
  const QString folder = PrintCacheFiles::createPrintFolder(workDir, prefix, QDateTime::currentMSecsSinceEpoch());
  if (folder.isEmpty()) throw std::runtime_error(("Cannot create a print folder in " + workDir).toStdString());
  return folder;
}

QString pagePath(const QString& folder, int index) {
  return QDir(folder).filePath(QStringLiteral("page_") + QString::number(index).rightJustified(3, QLatin1Char('0')) +
                               QStringLiteral(".jpg"));
}

// Built outside the coroutines: g++ 12 mishandles braced maps there.
engine::ValueMap printArguments(const QStringList& pages, const QString& printerName, const PaperSizeModel& paper,
                                double widthMm, double heightMm, double gamma,
                                const std::optional<QByteArray>& devmode) {
  engine::ValueList paths;
  for (const QString& page : pages) paths.emplace_back(page.toStdString());
  engine::ValueMap paperSize{
      {"id", paper.id.toStdString()},
      {"name", paper.name.toStdString()},
      {"width", static_cast<int32_t>(std::lround(widthMm))},
      {"height", static_cast<int32_t>(std::lround(heightMm))},
  };
  if (paper.vendorOptions && !paper.vendorOptions->isEmpty()) {
    engine::ValueMap options;
    for (auto it = paper.vendorOptions->cbegin(); it != paper.vendorOptions->cend(); ++it)
      options.emplace(it.key().toStdString(), it.value().toStdString());
    paperSize.emplace("vendorOptions", std::move(options));
  }
  // Every page file is one sheet: the pages are laid out already.
  engine::ValueMap args{
      {"imagePaths", std::move(paths)},
      {"printerName", printerName.toStdString()},
      {"paperSize", std::move(paperSize)},
      {"rows", int32_t(1)},
      {"columns", int32_t(1)},
      {"margins", 0.0},
      {"copies", int32_t(1)},
      {"gammaFactor", gamma},
  };
  if (devmode) args.emplace("devmodeBytes", engine::Bytes(devmode->cbegin(), devmode->cend()));
  return args;
}

// The chosen pages that belong to the print, in page order.
QStringList inPageOrder(const QStringList& pages, const std::optional<QStringList>& chosen) {
  QStringList ordered;
  if (!chosen) return ordered;
  for (const QString& page : pages)
    if (chosen->contains(page)) ordered.append(page);
  return ordered;
}

GridJobRequest gridRequest(const PageGeometry& g, int rows, int columns, int jpegQuality, bool showCutGrid,
                           double cutGridWidthMm, const QString& cutGridColor, int dpi) {
  GridJobRequest r;
  r.rows = rows;
  r.columns = columns;
  r.pageWidth = g.pageWidthPx;
  r.pageHeight = g.pageHeightPx;
  r.marginLeft = g.marginLeftPx;
  r.marginRight = g.marginRightPx;
  r.marginTop = g.marginTopPx;
  r.marginBottom = g.marginBottomPx;
  r.jpegQuality = jpegQuality;
  r.showCutGrid = showCutGrid;
  r.cutGridWidthMm = cutGridWidthMm;
  r.cutGridColor = cutGridColor;
  r.magnetAspectRatio = g.magnetAspectRatio;
  r.dpi = dpi;
  return r;
}

bool copyAll(const std::vector<std::pair<QString, QString>>& copies, std::vector<bool>* ok) {
  bool all = true;
  for (const auto& [from, to] : copies) {
    const bool copied = PrintCacheFiles::copyReplacing(from, to);
    if (ok) ok->push_back(copied);
    all = all && copied;
  }
  return all;
}

// Cached pages into this print's page files; a cached page that is damaged
// (cut short, no picture, another size) is not used, so it is rendered again.
void copyCachedPages(const std::vector<std::pair<QString, QString>>& pages, QSize pageSize, std::vector<bool>* ok) {
  for (const auto& [cached, page] : pages) {
    const bool intact = PrintCacheFiles::isIntactPage(cached, pageSize);
    if (!intact) AppConsole::print(QStringLiteral("BG_PREPARER: damaged cached page, rendered again: ") + cached);
    ok->push_back(intact && PrintCacheFiles::copyReplacing(cached, page));
  }
}

void diagnosticLines(const PageGeometry& g, const DirectPrintRequest& r, const std::optional<MagnetSizeModel>& magnet,
                     const QList<PrintCell>& cells) {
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
  if (g.magnetAspectRatio > 0 && magnet) {
    AppConsole::print(QStringLiteral("DEBUG MAGNET: Using aspect ratio ") + PrintCacheKeys::fixed(g.magnetAspectRatio, 4) +
                      QStringLiteral(" for magnet ") + PrintCacheKeys::shortestReal(magnet->widthCm) + QLatin1Char('x') +
                      PrintCacheKeys::shortestReal(magnet->heightCm) + QStringLiteral("cm, effective cell ") +
                      QString::number(g.effectiveCellWidthPx) + QLatin1Char('x') +
                      QString::number(g.effectiveCellHeightPx));
  } else if (magnet && magnet->widthCm > 0 && magnet->heightCm > 0) {
    double ratio = magnet->widthCm / magnet->heightCm;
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

std::unique_ptr<PrintingWorkflowOrchestrator> PrintingWorkflowOrchestrator::makeDefault() {
  return std::make_unique<PrintingWorkflowOrchestrator>(Dependencies());
}

PrintingWorkflowOrchestrator::PrintingWorkflowOrchestrator(Dependencies dependencies, Options options, QObject* parent)
    : QObject(parent),
      deps_(std::move(dependencies)),
      clock_(deps_.clock ? deps_.clock : PrintClock::system()),
      preview_(deps_.preview),
      options_(options),
      renderer_(std::make_unique<PrintCellRenderer>(options.concurrentCells, deps_.styleStep)) {
  files_.setObjectName(QStringLiteral("print_workflow_files"));
  files_.setMaxThreadCount(1);
}

PrintingWorkflowOrchestrator::PrintingWorkflowOrchestrator(Dependencies dependencies)
    : PrintingWorkflowOrchestrator(std::move(dependencies), Options()) {}

PrintingWorkflowOrchestrator::~PrintingWorkflowOrchestrator() {
  cleanups_.clear();
  files_.waitForDone();
}

bool PrintingWorkflowOrchestrator::hasNonZeroMargins(const MarginsMm& marginsMm) {
  for (const char* side : {"top", "right", "bottom", "left"})
    if (marginsMm.value(QString::fromLatin1(side), 0.0) != 0.0) return true;
  return false;
}

QString PrintingWorkflowOrchestrator::gridRulesLine(const DirectPrintRequest& r,
                                                    const std::optional<MagnetSizeModel>& magnet) {
  QStringList reasons{QStringLiteral("not-macOS")};
  const bool margins = hasNonZeroMargins(r.marginsMm);
  if (margins) reasons.append(QStringLiteral("per-edge-margins"));
  if (r.rows == 1 && r.columns == 2) reasons.append(QStringLiteral("1x2-layout"));
  if (r.rows == 2 && r.columns == 1) reasons.append(QStringLiteral("2x1-layout"));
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

PageGeometry PrintingWorkflowOrchestrator::geometryFor(int columns, int rows, const MarginsMm& margins, int dpi,
                                                       const std::optional<PaperSizeModel>& paper) const {
  if (!paper) throw PageGeometryError("no paper to print on");
  return PrintPageGeometry::compute(columns, rows, margins, dpi, *paper, currentMagnet());
}

PageGridJob::Options PrintingWorkflowOrchestrator::gridJobOptions(QString failureWithoutMessage) const {
  PageGridJob::Options o;
  o.pollInterval = options_.pollInterval;
  o.timeLimit = options_.gridJobTimeLimit;
  o.failureWithoutMessage = std::move(failureWithoutMessage);
  return o;
}

QString PrintingWorkflowOrchestrator::buildCacheKey(const QList<ImageItem>& images,
                                                    const BackgroundPrintSettings& settings) const {
  auto* effects = ServiceLocator::tryGet<EffectsManager>();
  auto* frames = ServiceLocator::tryGet<FrameManager>();
  QList<JobKeyPhoto> photos;
  for (const ImageItem& photo : images) {
    if (photo.duplicateCount < 1) continue;
    JobKeyPhoto entry;
    entry.photo = photo;
    entry.photoStamp = PrintCacheFiles::stampOf(photo.path);
    if (effects) {
      entry.effects = effects->getImageEffects(photo.id);
      entry.preset = effects->getImageStylePreset(photo.id);
    }
    if (frames && photo.frameType != FrameType::None) {
      entry.frameBrightness = frames->getFrameBrightness(photo.frameType);
      entry.frameSaturation = frames->getFrameSaturation(photo.frameType);
      entry.frameTemperature = frames->getFrameTemperature(photo.frameType);
      entry.frameFile = frames->getFrameFileForType(photo.frameType).value_or(QString());
      entry.frameStamp = PrintCacheFiles::stampOf(entry.frameFile);
    }
    photos.append(entry);
  }
  return PrintCacheKeys::jobKey(PrintCacheKeys::jobKeyText(photos, settings, currentMagnet()));
}

// --- preparation --------------------------------------------------------------

QCoro::Task<Result<PreparedPrintJob>> PrintingWorkflowOrchestrator::prepareForPrint(QList<ImageItem> images,
                                                                                   PrintProgressCallback onProgress,
                                                                                   BackgroundPrintSettings settings) {
  if (PrintCellList::expand(images).isEmpty()) co_return noImages();
  std::exception_ptr failure;
  try {
    const QString key = buildCacheKey(images, settings);
    auto preparing = runPreparation(std::move(images), std::move(onProgress), std::move(settings), key);
    Result<PreparedPrintJob> prepared = co_await preparing;
    co_return prepared;
  } catch (...) {
    failure = std::current_exception();
  }
  co_return Failure{
      GenericError(loc::tr("שגיאה בהכנת ההדפסה: {0}", exceptionText(failure)), QStringLiteral("PREPARE_ERROR"))};
}

QCoro::Task<std::map<FrameType, QString>> PrintingWorkflowOrchestrator::bakeFrameColours(QString printFolder,
                                                                                         QString frameCache,
                                                                                         bool directPath) {
  std::map<FrameType, QString> baked;
  auto* frames = ServiceLocator::tryGet<FrameManager>();
  if (!frames) co_return baked;
  for (const FrameType type : kFramedFrameTypes) {
    const std::optional<QString> file = frames->getFrameFileForType(type);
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
      const qint64 mtime = PrintCacheFiles::stampOf(*file).mtimeMs;
      job.target = QDir(frameCache).filePath(
          QStringLiteral("fb_") + PrintCacheKeys::fnv1aHex(PrintCacheKeys::frameBakeKeyText(type, b, s, t, mtime, *file)) +
          QStringLiteral(".png"));
      if (PrintCacheFiles::isFile(job.target)) {
        baked[type] = job.target;
        continue;
      }
    } else {
      job.target = QDir(printFolder).filePath(QStringLiteral("frame_baked_") + latin(frameTypeKey(type)) +
                                              QStringLiteral(".png"));
    }
    const QString target = job.target;
    auto baking = renderer_->bakeFrame(std::move(job));
    const QString why = co_await baking;
    if (why.isEmpty()) {
      baked[type] = target;
    } else {
      AppConsole::print((directPath ? QStringLiteral("WARNING: Failed to bake frame effects for ")
                                    : QStringLiteral("BG_PREPARER: Frame baking failed for ")) +
                        latin(frameTypeName(type)) + QStringLiteral(": ") + why);
    }
    co_await yieldToEventLoop();
  }
  co_return baked;
}

QCoro::Task<std::vector<std::optional<PreRenderResult>>> PrintingWorkflowOrchestrator::preRenderCells(
    QList<PrintCell> cells, PageGeometry geometry, int jpegQuality, QString printFolder,
    std::optional<QString> preRenderCache, PrintProgressCallback onProgress) {
  auto* effects = ServiceLocator::tryGet<EffectsManager>();
  std::vector<QCoro::Task<PreRenderResult>> tasks;
  std::vector<int> taskCells;
  for (int i = 0; i < cells.size(); ++i) {
    const PrintCell& cell = cells[i];
    if (!cell.preRendered) continue;
    PreRenderJob job;
    job.cellIndex = i;
    job.photo = cell.item;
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
      PreRenderInputs inputs;
      inputs.photo = cell.item;
      inputs.photoStamp = PrintCacheFiles::stampOf(cell.item.path);
      inputs.framePath = cell.frameFile;
      inputs.frameStamp = PrintCacheFiles::stampOf(cell.frameFile);
      inputs.cellWidth = job.cellWidth;
      inputs.cellHeight = job.cellHeight;
      inputs.turned = cell.turned;
      inputs.jpegQuality = jpegQuality;
      inputs.preset = job.preset;
      inputs.effects = job.effects;
      job.cachePath = QDir(*preRenderCache).filePath(
          QStringLiteral("pr_") + PrintCacheKeys::fnv1aHex(PrintCacheKeys::preRenderHashText(inputs)) +
          QStringLiteral(".jpg"));
    }
    tasks.push_back(renderer_->preRender(std::move(job)));
    taskCells.push_back(i);
  }

  std::vector<std::optional<PreRenderResult>> results(static_cast<size_t>(cells.size()));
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

QCoro::Task<Result<PreparedPrintJob>> PrintingWorkflowOrchestrator::runPreparation(QList<ImageItem> images,
                                                                                  PrintProgressCallback onProgress,
                                                                                  BackgroundPrintSettings settings,
                                                                                  QString key) {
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
  auto baking = bakeFrameColours(printFolder, frameCacheOk ? frameCache : QString(), false);
  const std::map<FrameType, QString> baked = co_await baking;

  // Cells and their pre-renders.
  const QList<PrintCell> cells = PrintCellList::build(images, g, &effectsOf, frameFilesOf(baked));
  const int cellCount = static_cast<int>(cells.size());
  report(onProgress, 0, cellCount, kPreparingImages);
  auto preRendering = preRenderCells(cells, g, settings.jpegQuality, printFolder,
                                     preRenderCacheOk ? std::optional<QString>(preRenderCache) : std::nullopt,
                                     onProgress);
  const std::vector<std::optional<PreRenderResult>> preRendered = co_await preRendering;

  int maxEdge = PrintSourceProvider::kDefaultMaxEdge;
  try {
    maxEdge = deps_.adapter.computeCellBakeSizing(settings.cols, settings.marginsMm(), *settings.paper, settings.rows)
                  .bakeSourceMaxEdge;
  } catch (...) {
    maxEdge = PrintSourceProvider::kDefaultMaxEdge;
  }

  // Cell sources: pre-renders, fast-bake copies, or the photos themselves.
  QStringList sources;
  QStringList frames;
  QStringList preRenderedFiles;
  QStringList missing;
  std::vector<int> lacking;
  auto* provider = ServiceLocator::tryGet<PrintSourceProvider>();
  for (int i = 0; i < cellCount; ++i) {
    const PrintCell& cell = cells[i];
    if (const auto& result = preRendered[static_cast<size_t>(i)]) {
      sources.append(result->path);
      frames.append(result->framePath);
      if (result->preRendered) preRenderedFiles.append(result->path);
      continue;
    }
    frames.append(cell.frameFile);
    const std::optional<QString> copy = provider ? provider->peekFastBakePath(cell.item.path, maxEdge) : std::nullopt;
    sources.append(copy.value_or(cell.item.path));
    if (!copy) {
      lacking.push_back(i);
      if (!missing.contains(cell.item.path)) missing.append(cell.item.path);
    }
  }
  if (provider && !missing.isEmpty()) {
    if (missing.size() <= kMaxAwaitedFastBakes) {
      std::vector<QCoro::Task<QString>> baking;
      for (const QString& path : missing) baking.push_back(provider->getFastBakePath(path, maxEdge));
      for (auto& task : baking) co_await task;
      for (const int i : lacking) {
        if (const auto copy = provider->peekFastBakePath(cells[i].item.path, maxEdge)) sources[i] = *copy;
      }
    } else {
      provider->warmFastBake(missing, maxEdge);
    }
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

  QHash<QString, FileStamp> stamps;
  auto stampOf = [&stamps](const QString& path) {
    auto it = stamps.constFind(path);
    if (it == stamps.cend()) it = stamps.insert(path, PrintCacheFiles::stampOf(path));
    return *it;
  };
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
      // A file that lives only in some preparation's print folder.
      if (sources[i].contains(QStringLiteral("print_bg_")) || frames[i].contains(QStringLiteral("print_bg_")))
        transient = true;
      hashCells.push_back({sources[i], stampOf(sources[i]), frames[i], stampOf(frames[i]), cells[i].effects});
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
    if (PrintCacheFiles::isFile(plan.cacheFile)) {
      fromCache.emplace_back(plan.cacheFile, pagePaths[p]);
      fromCachePages.push_back(p);
    } else {
      plan.render = true;
    }
  }
  if (!fromCache.empty()) {
    // Taken now: a cached page pruned in the meantime is rendered instead.
    std::vector<bool> copied;
    auto copying =
        QtConcurrent::run(&files_, &copyCachedPages, fromCache, QSize(g.pageWidthPx, g.pageHeightPx), &copied);
    co_await copying;
    for (size_t k = 0; k < fromCachePages.size(); ++k)
      if (k >= copied.size() || !copied[k]) plans[static_cast<size_t>(fromCachePages[k])].render = true;
  }
  const int toRender = static_cast<int>(std::count_if(plans.begin(), plans.end(), [](const PagePlan& p) { return p.render; }));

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
    const QStringList outputs = request.outputPaths;
    PageGridJob::OnPending onPending = [&onProgress, outputs, toRender](int) {
      int written = 0;
      for (const QString& output : outputs)
        if (PrintCacheFiles::isFile(output)) ++written;
      report(onProgress, std::clamp(written, 0, toRender), toRender, kCreatingPages);
    };
    std::exception_ptr gridFailure;
    try {
      auto running = PageGridJob::run(deps_.gateway, std::move(request), clock_, gridJobOptions(QStringLiteral("Grid creation failed")), onPending);
      co_await running;
    } catch (...) {
      gridFailure = std::current_exception();
    }
    if (gridFailure) {
      const QString why = exceptionText(gridFailure);
      AppConsole::print(QStringLiteral("BG_PREPARER: page-grid job failed: ") + why);
      co_return gridError(why);
    }
  }

  // New pages into the cache, then the repeats of earlier pages.
  std::vector<std::pair<QString, QString>> copies;
  for (int p = 0; p < pages; ++p) {
    const PagePlan& plan = plans[static_cast<size_t>(p)];
    if (plan.render && !plan.cacheFile.isEmpty()) copies.emplace_back(pagePaths[p], plan.cacheFile);
  }
  for (int p = 0; p < pages; ++p) {
    const PagePlan& plan = plans[static_cast<size_t>(p)];
    if (plan.sameAs >= 0) copies.emplace_back(pagePaths[plan.sameAs], pagePaths[p]);
  }
  if (!copies.empty()) {
    auto copying = QtConcurrent::run(&files_, &copyAll, copies, nullptr);
    co_await copying;
  }
  // A job reports success only with every page: a missing one is a failure.
  for (const QString& page : pagePaths) {
    if (!PrintCacheFiles::isFile(page)) {
      AppConsole::print(QStringLiteral("BG_PREPARER: page file missing: ") + page);
      co_return gridError(QStringLiteral("Page file was not written: ") + page);
    }
  }

  startPrune(work, preRenderCacheOk, frameCacheOk);
  report(onProgress, pages, pages, kComplete);
  AppConsole::print(QStringLiteral("BG_PREPARER: Windows preparation complete — ") + QString::number(pages) +
                    QStringLiteral(" pages, ") + QString::number(preRenderedFiles.size()) +
                    QStringLiteral(" pre-rendered"));

  PreparedPrintJob job;
  job.cacheKey = key;
  job.pagePaths = pagePaths;
  job.isLandscape = g.isLandscape;
  job.paperShortMm = g.paperShortMm;
  job.paperLongMm = g.paperLongMm;
  job.rows = settings.rows;
  job.cols = settings.cols;
  job.tempFiles = tempFiles;
  succeeded = true;
  co_return Success{job};
}

// --- execution ------------------------------------------------------------------

QCoro::Task<int> PrintingWorkflowOrchestrator::previewAndPrint(QPointer<QWidget> context, int dpi,
                                                               QStringList pagePaths, PaperSizeModel paper,
                                                               QString printerName, double gamma, bool isLandscape,
                                                               double paperShortMm, double paperLongMm, int rows,
                                                               int columns, QStringList cleanupPaths,
                                                               std::function<void()> onSending) {
  const double widthMm = isLandscape ? paperLongMm : paperShortMm;
  const double heightMm = isLandscape ? paperShortMm : paperLongMm;
  QStringList chosen = pagePaths;
  if (context && context->isVisible()) {
    const std::shared_ptr<PrintPreview> preview = preview_;
    if (!preview) throw std::runtime_error("No page preview is available");
    PrintPreviewRequest request;
    request.columns = columns;
    request.context = context;
    request.dpi = dpi;
    request.pagePaths = pagePaths;
    request.paperName = paper.name;
    request.printerName = printerName;
    request.gamma = gamma;
    request.pageHeightMm = heightMm;
    request.pageWidthMm = widthMm;
    request.rows = rows;
    auto showing = preview->show(std::move(request));
    const std::optional<QStringList> picked = co_await showing;
    chosen = inPageOrder(pagePaths, picked);
    if (chosen.isEmpty()) {
      scheduleCleanup(cleanupPaths);
      co_return 0;
    }
  }
  if (onSending) onSending();
  const engine::ValueMap args = printArguments(chosen, printerName, paper, widthMm, heightMm, gamma,
                                               PrintPreferencesService::loadDevModeBytes(printerName));
  auto printing = deps_.gateway.printWithLayoutWindows(args);
  co_await printing;
  scheduleCleanup(cleanupPaths);
  co_return static_cast<int>(chosen.size());
}

QCoro::Task<Result<int>> PrintingWorkflowOrchestrator::executePrint(QPointer<QWidget> context, PreparedPrintJob job,
                                                                    PaperSizeModel paper, QString printerName,
                                                                    BackgroundPrintSettings settings,
                                                                    std::function<void()> onSending) {
  std::exception_ptr failure;
  try {
    const QStringList cleanupPaths = job.pagePaths + job.tempFiles;
    auto printing = previewAndPrint(context, settings.dpi, job.pagePaths, paper, printerName,
                                    settings.gammaCorrectionFactor, job.isLandscape, job.paperShortMm,
                                    job.paperLongMm, job.rows, job.cols, cleanupPaths, std::move(onSending));
    const int sent = co_await printing;
    if (sent == 0) co_return cancelled();
    co_return Success{sent};
  } catch (...) {
    failure = std::current_exception();
  }
  co_return printFailure(failure, printerName, QStringLiteral("EXECUTE_ERROR"));
}

// --- direct path ------------------------------------------------------------------

QCoro::Task<Result<int>> PrintingWorkflowOrchestrator::printImagesWithLayoutAdvanced(DirectPrintRequest request) {
  std::exception_ptr failure;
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
  co_return printFailure(failure, printerName, QStringLiteral("ADV_PRINT_ERROR"));
}

QCoro::Task<Result<int>> PrintingWorkflowOrchestrator::printDirect(DirectPrintRequest r) {
  const PageGeometry g = geometryFor(r.columns, r.rows, r.marginsMm, r.dpi, r.paper);
  const QString work = workDirOrThrow();
  const QString printFolder = createPrintFolderOrThrow(work, QStringLiteral("print_"));
  // Whatever happens, the folder is removed after the clean-up delay unless
  // a print scheduled that itself.
  bool cleanupScheduled = false;
  struct FolderGuard {
    PrintingWorkflowOrchestrator* self;
    QString folder;
    const bool& scheduled;
    ~FolderGuard() {
      if (!scheduled) self->scheduleCleanup({folder});
    }
  } guard{this, printFolder, cleanupScheduled};

  const std::optional<MagnetSizeModel> magnet = currentMagnet();
  auto baking = bakeFrameColours(printFolder, QString(), true);
  const std::map<FrameType, QString> baked = co_await baking;

  const QList<PrintCell> cells = PrintCellList::build(r.images, g, &effectsOf, frameFilesOf(baked));
  const int cellCount = static_cast<int>(cells.size());
  diagnosticLines(g, r, magnet, cells);
  report(r.onProgress, 0, cellCount, kPreparingImages);
  auto preRendering = preRenderCells(cells, g, r.jpegQuality, printFolder, std::nullopt, r.onProgress);
  const std::vector<std::optional<PreRenderResult>> preRendered = co_await preRendering;

  GridJobRequest request =
      gridRequest(g, r.rows, r.columns, r.jpegQuality, r.showCutGrid, r.cutGridWidthMm, r.cutGridColor, r.dpi);
  QStringList preRenderedFiles;
  for (int i = 0; i < cellCount; ++i) {
    if (const auto& result = preRendered[static_cast<size_t>(i)]) {
      request.imagePaths.append(result->path);
      request.framePaths.append(result->framePath);
      if (result->preRendered) preRenderedFiles.append(result->path);
    } else {
      // The photo itself: the direct path uses no cache, fast bakes included.
      request.imagePaths.append(cells[i].item.path);
      request.framePaths.append(cells[i].frameFile);
    }
  }
  request.imageEffects = PrintCellList::requestEffects(cells);
  const int pages = PrintPageGeometry::pageCount(cellCount, r.rows, r.columns);
  QStringList pagePaths;
  for (int p = 0; p < pages; ++p) pagePaths.append(pagePath(printFolder, p));
  request.outputPaths = pagePaths;

  report(r.onProgress, 0, pages, kCreatingPages);
  auto settling = clock_->sleep(options_.stageDelay.count());
  co_await settling;

  const PrintProgressCallback onProgress = r.onProgress;
  PageGridJob::OnPending onPending = [onProgress, pages](int polls) {
    report(onProgress, (polls / 5) % std::max(1, pages), pages, kCreatingPages);
  };
  std::exception_ptr gridFailure;
  try {
    auto running = PageGridJob::run(deps_.gateway, std::move(request), clock_, gridJobOptions(QString()), onPending);
    co_await running;
    for (const QString& page : pagePaths)
      if (!PrintCacheFiles::isFile(page)) throw PageGridJobError(("Page file was not written: " + page).toStdString());
  } catch (...) {
    gridFailure = std::current_exception();
  }
  if (gridFailure) {
    const QString why = exceptionText(gridFailure);
    AppConsole::print(QStringLiteral("ERROR: Fast grid creation failed: ") + why);
    co_return gridError(why);
  }

  report(r.onProgress, pages, pages, kComplete);
  auto finishing = clock_->sleep(options_.stageDelay.count());
  co_await finishing;

  const QStringList cleanupPaths = pagePaths + preRenderedFiles + QStringList{printFolder};
  auto printing = previewAndPrint(r.context, r.dpi, pagePaths, r.paper, r.printerName, r.gamma, g.isLandscape,
                                  g.paperShortMm, g.paperLongMm, r.rows, r.columns, cleanupPaths);
  const int sent = co_await printing;
  cleanupScheduled = true;  // by previewAndPrint, with the page files
  if (sent == 0) co_return cancelled();
  co_return Success{sent};
}

// --- clean-up ----------------------------------------------------------------------

void PrintingWorkflowOrchestrator::scheduleCleanup(QStringList paths) {
  std::vector<std::filesystem::path> entries;
  for (const QString& path : paths) entries.emplace_back(path.toStdString());
  const std::filesystem::path root = base::workDirPath();
  const int id = ++nextCleanupId_;
  QPointer<PrintingWorkflowOrchestrator> self(this);
  std::function<void()> fire = [self, id, entries, root] {
    if (!self) return;
    QThreadPool* files = &self->files_;
    const auto paths = entries;
    const auto workRoot = root;
    self->cleanups_.erase(id);
    (void)QtConcurrent::run(files, [paths, workRoot] { printfiles::removePrintFiles(paths, workRoot); });
  };
  cleanups_[id] = clock_->singleShot(options_.cleanupDelay.count(), std::move(fire));
}

void PrintingWorkflowOrchestrator::startPrune(QString workDir, bool preRenderCache, bool frameCache) {
  const std::filesystem::path root = workDir.toStdString();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  (void)QtConcurrent::run(&files_, [workDir, root, now, preRenderCache, frameCache] {
    const QDir dir(workDir);
    PrintCacheFiles::prune(dir.filePath(QStringLiteral("page_cache")), QStringLiteral(".jpg"), kPageCacheLimit, now,
                           root);
    if (preRenderCache)
      PrintCacheFiles::prune(dir.filePath(QStringLiteral("prerender_cache")), QStringLiteral(".jpg"),
                             kPreRenderCacheLimit, now, root);
    if (frameCache)
      PrintCacheFiles::prune(dir.filePath(QStringLiteral("frame_cache")), QStringLiteral(".png"), kFrameCacheLimit,
                             now, root);
  });
}
