/*
 * Bakes frame pictures and renders single cells, with file work on a small pool of its own and
 * composing left to composer_. preRender takes a cell through one chain: cache check, a turn at
 * the limiter, reading the photo, the optional style, composing, and writing the JPEG. A failed
 * style step lets the cell go on with the plain photo, while a failure in reading, composing or
 * writing gives an empty result. Callers therefore look at the result rather than catch
 * exceptions.
 */
#include "app/features/printing/services/print_cell_renderer.h"

#include <QDir>
#include <QImage>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

#include "app/core/services/app_console.h"
#include "app/core/services/file_bytes.h"
#include "app/core/services/picture_decoder.h"
#include "app/core/services/picture_encoder.h"
#include "app/core/services/print_source_provider.h"
#include "app/core/services/service_locator.h"
#include "app/features/effects/rendering/pixel_effects.h"
#include "app/features/effects/services/advanced_effects_service.h"
#include "app/features/printing/platform/print_cache_files.h"

namespace {

// Runs on a worker and returns the reason for a failure, or an empty string. A frame that does not
// decode is written to the target as it was read, and that counts as success.
QString bakeFrameFile(const FrameBakeJob& job) {
  const Result<QByteArray> source = readFileBytes(job.source);
  if (source.isFailure()) return source.error()->message;
  const QByteArray baked = PrintCellRenderer::bakeFrameColorMatrix(source.value(), job.matrix);
  if (!PrintCacheFiles::writeReplacing(job.target, baked)) return QStringLiteral("Cannot write ") + job.target;
  return {};
}

// registeredStyle is a plain function that passes on a task, so it needs a finished task to return
// when no service is registered.
QCoro::Task<std::optional<QByteArray>> noStyle() { co_return std::nullopt; }

}  // namespace

QCoro::Task<std::optional<QByteArray>> PrintCellRenderer::registeredStyle(QByteArray source, QString photoId,
                                                                         StylePreset preset) {
  if (auto* styles = ServiceLocator::tryGet<AdvancedEffectsService>())
    return styles->getOrProcess(true, std::move(source), std::move(photoId), preset);
  return noStyle();
}

PrintCellRenderer::PrintCellRenderer(int concurrentCells, StyleStep styleStep)
    : composer_(std::max(1, concurrentCells)),
      limiter_(concurrentCells),
      style_(styleStep ? std::move(styleStep) : StyleStep(&registeredStyle)) {
  // Two threads serve the frame bakes, the photo reads made here and the cell writes, so no more
  // than two of these run at once.
  files_.setObjectName(QStringLiteral("print_cell_files"));
  files_.setMaxThreadCount(2);
}

// Waits before any member is destroyed, so no file job outlives the renderer.
PrintCellRenderer::~PrintCellRenderer() { files_.waitForDone(); }

// Falls back to the given bytes both when they do not decode and when the PNG cannot be encoded,
// so the result is empty only for empty input.
QByteArray PrintCellRenderer::bakeFrameColorMatrix(const QByteArray& bytes, const ColorMatrix& matrix) {
  // Through the program's decoder: a frame's colours in sRGB, as every picture's.
  QImage image = PictureDecoder::decode(bytes);
  if (image.isNull()) return bytes;
  PixelEffects::applyColorMatrixInPlace(image, matrix);
  const QByteArray png = PictureEncoder::encode(image, "png");
  return png.isEmpty() ? bytes : png;
}

QCoro::Task<QString> PrintCellRenderer::bakeFrame(FrameBakeJob job) {
  auto baking = QtConcurrent::run(&files_, &bakeFrameFile, std::move(job));
  co_return co_await baking;
}

QCoro::Task<PreRenderResult> PrintCellRenderer::preRender(PreRenderJob job) {
  // Without a cache path the name comes from the cell index, padded to four digits: cell 7 gives
  // "prerender_0007.jpg". Cells of one print folder need different indexes, or they would
  // overwrite each other.
  const QString output =
      job.cachePath ? *job.cachePath
                    : QDir(job.printFolder)
                          .filePath(QStringLiteral("prerender_") +
                                    QString::number(job.cellIndex).rightJustified(4, QLatin1Char('0')) +
                                    QStringLiteral(".jpg"));
  // A cached picture is returned before the limiter is asked, so reused cells do not queue behind
  // those being rendered.
  if (job.cachePath && PrintCacheFiles::isFile(*job.cachePath)) co_return PreRenderResult{output, QString(), true};

  auto entering = limiter_.acquire();
  co_await entering;
  // Lives until the coroutine ends, so reading, styling, composing and writing all fall within the
  // one turn.
  const AsyncLimiter::Slot slot(limiter_);

  std::exception_ptr failure;
  try {
    // The provider reads the photo itself when it keeps no copy, within the
    // decode limit: its failure (a missing photo, a share that stopped
    // answering) is the cell's, not a reason to wait on the file again.
    std::optional<Result<QByteArray>> read;
    if (auto* provider = ServiceLocator::tryGet<PrintSourceProvider>()) {
      auto optimizing = provider->getOptimizedBytes(job.photo.path);
      read = co_await optimizing;
    } else {
      read = co_await QtConcurrent::run(&files_, &readFileBytes, job.photo.path);
    }
    if (read->isFailure()) throw std::runtime_error(read->error()->message.toStdString());
    QByteArray source = read->value();

    if (job.preset != StylePreset::none) {
      std::exception_ptr styleFailure;
      std::optional<QByteArray> styled;
      try {
        // The style step gets a copy of the bytes; the unstyled source must remain for the case
        // that it throws or returns nothing.
        auto styling = style_(source, job.photo.id, job.preset);
        styled = co_await styling;
      } catch (...) {
        styleFailure = std::current_exception();
      }
      if (styled && !styled->isEmpty()) {
        source = *styled;
      } else {
        AppConsole::print(QStringLiteral("WARNING: Style preset failed for image ") + job.photo.id +
                          QStringLiteral(": ") +
                          (styleFailure ? exceptionText(styleFailure) : QStringLiteral("no styled picture")));
      }
    }

    CellComposeRequest request;
    request.cellWidth = job.cellWidth;
    request.cellHeight = job.cellHeight;
    request.viewport = job.photo.editorViewportSize;
    request.effects = job.effects;
    request.offset = job.photo.imageOffset;
    request.scale = job.photo.imageScale;
    request.jpegQuality = job.jpegQuality;
    request.rotated = job.turned;
    request.source = std::move(source);
    // Set only for a cell with a frame. The composer draws it into the picture, which is why the
    // result carries no frame path of its own.
    if (!job.frameFile.isEmpty()) request.framePngPath = job.frameFile;
    request.imageRotationDeg = job.photo.imageRotation;
    auto composing = composer_.compose(std::move(request));
    const Result<ComposedCell> composed = co_await composing;
    if (composed.isFailure()) throw std::runtime_error(composed.error()->message.toStdString());

    auto writing = QtConcurrent::run(&files_, &PrintCacheFiles::writeReplacing, output, composed.value().bytes);
    if (!co_await writing) throw std::runtime_error(("Cannot write " + output).toStdString());
  } catch (...) {
    // Gathers a failure of any step above, so that it is reported once and becomes an empty
    // result.
    failure = std::current_exception();
  }
  if (!failure) co_return PreRenderResult{output, QString(), true};
  AppConsole::print(QStringLiteral("WARNING: Pre-render failed for image ") + job.photo.id + QStringLiteral(": ") +
                    exceptionText(failure) + QStringLiteral(", its cell is left out"));
  co_return PreRenderResult{};
}
