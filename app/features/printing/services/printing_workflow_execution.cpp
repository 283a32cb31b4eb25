// The orchestrator's execution: the page preview and the print request of a prepared job.
#include "app/features/printing/services/printing_workflow_orchestrator.h"

#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <exception>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/features/printing/services/print_preferences_service.h"
#include "app/features/printing/services/printing_workflow_support.h"

using namespace printworkflow;

namespace {

// Built outside the coroutines: g++ 12 mishandles braced maps there.
engine::ValueMap printArguments(const QStringList& pages, const QStringList& hashes, const QString& printerName,
                                const PaperSizeModel& paper, double widthMm, double heightMm, double gamma,
                                const std::optional<QByteArray>& devmode) {
  // The two lists are matched by index: hash n belongs to path n. The caller fills both from the
  // same chosen indexes, and that pairing must hold, since the host checks each page against its
  // own hash.
  engine::ValueList paths;
  for (const QString& page : pages) paths.emplace_back(page.toStdString());
  engine::ValueList pageHashes;
  for (const QString& hash : hashes) pageHashes.emplace_back(hash.toStdString());
  // The host gets whole millimetres, rounded to nearest: 215.9 x 279.4 goes out as 216 x 279.
  // Width and height arrive already swapped for landscape.
  engine::ValueMap paperSize{
      {"id", paper.id.toStdString()},
      {"name", paper.name.toStdString()},
      {"width", static_cast<int32_t>(std::lround(widthMm))},
      {"height", static_cast<int32_t>(std::lround(heightMm))},
  };
  // Without vendor options the key is left out altogether instead of being sent as an empty map.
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
      {"pageHashes", std::move(pageHashes)},
  };
  // The key is present only when settings are stored for this printer.
  if (devmode) args.emplace("devmodeBytes", engine::Bytes(devmode->cbegin(), devmode->cend()));
  return args;
}

// The indexes of the chosen pages that belong to the print, in page order.
QList<int> inPageOrder(const QStringList& pages, const std::optional<QStringList>& chosen) {
  // Walking the pages, not the choice, restores page order: pages a, b, c with c, a chosen give 0,
  // 2. Chosen paths that are not among the pages are ignored. A missing choice and an empty one
  // both give an empty list.
  QList<int> ordered;
  if (!chosen) return ordered;
  for (int i = 0; i < pages.size(); ++i)
    if (chosen->contains(pages[i])) ordered.append(i);
  return ordered;
}

}  // namespace

// The order of steps matters: hash and check the pages, preview, announce the tag, send, then
// schedule the clean-up. Parameters are taken by value because the coroutine suspends several
// times and its caller's variables may be gone by then.
QCoro::Task<int> PrintingWorkflowOrchestrator::previewAndPrint(QPointer<QWidget> context, int dpi,
                                                               QStringList pagePaths, QStringList pageHashes,
                                                               PaperSizeModel paper, QString printerName, double gamma,
                                                               bool isLandscape, double paperShortMm,
                                                               double paperLongMm, int rows, int columns,
                                                               QStringList cleanupPaths,
                                                               PrintSendingCallback onSending,
                                                               PreviewCompanion companion) {
  // The sides come as short and long; orientation decides which is the width. With 210 and 297,
  // landscape gives 297 wide and 210 high, portrait the reverse.
  const double widthMm = isLandscape ? paperLongMm : paperShortMm;
  const double heightMm = isLandscape ? paperShortMm : paperLongMm;
  // A count that differs from the pages would break the pairing by index, so the whole list is
  // hashed anew. This runs on the single thread of files_ and waits behind work queued there.
  if (pageHashes.size() != pagePaths.size()) {
    auto hashing = QtConcurrent::run(&files_, &contentHashes, pagePaths);
    pageHashes = co_await hashing;
  }
  // An empty hash marks a page that could not be read. One such page stops the print before the
  // preview opens.
  for (int i = 0; i < pagePaths.size(); ++i)
    if (pageHashes[i].isEmpty())
      throw std::runtime_error(loc::tr("לא ניתן לקרוא את קובץ הדף {0}", loc::isolatedPath(pagePaths[i])).toStdString());
  // Starts with each page chosen, which is what gets printed when the context is gone or hidden
  // and the preview is skipped.
  QList<int> chosen;
  for (int i = 0; i < pagePaths.size(); ++i) chosen.append(i);
  if (context && context->isVisible()) {
    // The local copy keeps this preview alive while its answer is awaited, even if setPreview
    // installs another meanwhile.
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
    if (companion.leftOut) request.leftOut = companion.leftOut();
    if (companion.opened) companion.opened();
    auto showing = preview->show(std::move(request));
    const std::optional<QStringList> picked = co_await showing;
    // A closed preview and an empty choice end alike: the files are still scheduled for deletion,
    // and 0 tells executePrint that the print was cancelled.
    chosen = inPageOrder(pagePaths, picked);
    if (chosen.isEmpty()) {
      scheduleCleanup(cleanupPaths);
      co_return 0;
    }
  }
  // The job carries a tag of its own: a program that ends before CUPS's
  // answer arrives can still find out whether CUPS took the job.
  const QString printTag = QStringLiteral("print-") + QUuid::createUuid().toString(QUuid::Id128);
  // Awaited before the request, so the receiver has dealt with the tag before a page can reach the
  // host. If it throws, nothing is sent.
  if (onSending) {
    auto announcing = onSending(static_cast<int>(chosen.size()), printTag);
    co_await announcing;
  }
  QStringList pages;
  QStringList hashes;
  for (const int i : chosen) {
    pages.append(pagePaths[i]);
    hashes.append(pageHashes[i]);
  }
  engine::ValueMap args = printArguments(pages, hashes, printerName, paper, widthMm, heightMm, gamma,
                                         PrintPreferencesService::loadDevModeBytes(printerName));
  args.emplace("printTag", printTag.toStdString());
  auto printing = deps_.gateway.printWithLayoutWindows(args);
  co_await printing;
  // Scheduled after the host has answered, so the delay does not start while the request is still
  // being handled. A throw above skips it and the files stay.
  scheduleCleanup(cleanupPaths);
  co_return static_cast<int>(chosen.size());
}

QCoro::Task<Result<int>> PrintingWorkflowOrchestrator::executePrint(QPointer<QWidget> context, PreparedPrintJob job,
                                                                    PaperSizeModel paper, QString printerName,
                                                                    BackgroundPrintSettings settings,
                                                                    PrintSendingCallback onSending,
                                                                    PreviewCompanion companion) {
  // Carries the exception out of the handler. Both normal paths return inside the try block, so
  // the last line is reached only after a failure.
  std::exception_ptr failure;
  try {
    const QStringList cleanupPaths = job.pagePaths + job.tempFiles;
    auto printing = previewAndPrint(context, settings.dpi, job.pagePaths, job.pageHashes, paper, printerName,
                                    settings.gammaCorrectionFactor, job.isLandscape, job.paperShortMm,
                                    job.paperLongMm, job.rows, job.cols, cleanupPaths, std::move(onSending),
                                    std::move(companion));
    const int sent = co_await printing;
    if (sent == 0) co_return cancelled();
    co_return Success{sent};
  } catch (...) {
    failure = std::current_exception();
  }
  co_return printFailure(failure, printerName, QStringLiteral("EXECUTE_ERROR"));
}
