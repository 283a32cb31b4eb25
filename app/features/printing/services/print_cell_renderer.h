// The parts of a print the application renders itself before the host lays
// out the pages: frame pictures with their colour adjustment, and
// pre-rendered cells (photos with a style, pan, zoom or straighten angle).
//
// Pre-renders wait their turn: only a few read, decode and compose at once,
// so a print of many cells keeps its memory bounded.
#pragma once

#include <QByteArray>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/frame_type.h"
#include "app/core/models/image_item.h"
#include "app/features/effects/models/image_effects_model.h"
#include "app/features/effects/models/style_preset.h"
#include "app/features/effects/rendering/color_matrix_builder.h"
#include "app/features/effects/rendering/print_canvas_composer.h"
#include "app/features/printing/services/async_limiter.h"

struct FrameBakeJob {
  FrameType type = FrameType::None;
  QString source;  // the frame file
  ColorMatrix matrix{};
  QString target;  // the baked PNG
};

struct PreRenderJob {
  int cellIndex = 0;
  ImageItem photo;
  ImageEffectsModel effects;
  StylePreset preset = StylePreset::none;
  QString frameFile;  // "" for none
  int cellWidth = 0;  // the effective cell
  int cellHeight = 0;
  bool turned = false;
  int jpegQuality = 95;
  std::optional<QString> cachePath;  // none: a file of the print folder
  QString printFolder;
};

// The source of one pre-rendered cell: the composed picture, or nothing
// when the pre-render failed. The photo itself would print whole and plain,
// or not at all where the compositor cannot read it, so the cell is then
// left out.
struct PreRenderResult {
  QString path;       // "" when the pre-render failed
  QString framePath;  // "" when the frame is drawn into the picture
  bool preRendered = false;

  bool operator==(const PreRenderResult&) const = default;
};

class PrintCellRenderer {
 public:
  // A photo's bytes in a style preset at print quality, or none. Empty: the
  // registered AdvancedEffectsService.
  using StyleStep =
      std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray source, QString photoId, StylePreset preset)>;

  // The print-size style transfer of the registered AdvancedEffectsService;
  // none without it.
  static QCoro::Task<std::optional<QByteArray>> registeredStyle(QByteArray source, QString photoId,
                                                                StylePreset preset);

  PrintCellRenderer(int concurrentCells, StyleStep styleStep);
  ~PrintCellRenderer();
  PrintCellRenderer(const PrintCellRenderer&) = delete;
  PrintCellRenderer& operator=(const PrintCellRenderer&) = delete;

  // Reads, colours and writes the frame on a worker. "" on success, else why not.
  QCoro::Task<QString> bakeFrame(FrameBakeJob job);

  // The cell's picture, reused from its cache path when that file exists.
  // Never throws: a cell that cannot be rendered gives an empty result.
  QCoro::Task<PreRenderResult> preRender(PreRenderJob job);

  // The frame picture (any format Qt reads) through the matrix, as PNG; the
  // bytes unchanged when they do not decode. Alpha stays as it is.
  static QByteArray bakeFrameColorMatrix(const QByteArray& bytes, const ColorMatrix& matrix);

 private:
  PrintCanvasComposer composer_;
  QThreadPool files_;
  AsyncLimiter limiter_;
  StyleStep style_;
};
