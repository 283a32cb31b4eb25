// Renders one magnet cell at print resolution exactly as the operator framed
// it: the photo upright, panned, zoomed, straightened and turned into the cell,
// with its exposure curve, sharpening, colour effects and blur, the border and
// the frame picture on top, on white, encoded as JPEG.
//
// The photo is decoded with about twice the cell's length on the side that
// fills the cell (more when zoomed or straightened), never larger than the
// photo itself and never above 64 megapixels. All pixel work runs on the composer's own worker threads;
// several compositions may run at once and share nothing.
//
//   PrintCanvasComposer composer;
//   CellComposeRequest cell{.cellWidth = 1772, .cellHeight = 2362, .source = bytes};
//   auto composing = composer.compose(cell);
//   Result<ComposedCell> done = co_await std::move(composing);
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QThreadPool>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/result.h"
#include "app/features/effects/models/image_effects_model.h"
#include "app/features/effects/rendering/color_matrix_builder.h"

struct CellComposeRequest {
  int cellWidth = 0;  // the printed cell in pixels
  int cellHeight = 0;
  std::optional<QSizeF> viewport;  // the on-screen cell the pan was set in
  ImageEffectsModel effects;
  QPointF offset;       // pan of the photo's centre, in viewport pixels
  double scale = 1.0;   // zoom over the cover fit
  int jpegQuality = 95; // clamped to 1..100
  int dpi = 0;          // written into the picture's header; 0 leaves Qt's default
  bool rotated = false; // the photo is turned a quarter turn clockwise into the cell
  QByteArray source;    // the photo's encoded bytes
  std::optional<QByteArray> framePngBytes;
  std::optional<QString> framePngPath;  // read only without framePngBytes
  double imageRotationDeg = 0.0;        // straighten angle, clockwise
  // The print's frame colour adjustment, applied to the frame picture at its
  // own resolution before it is scaled; none draws the frame as it is.
  std::optional<ColorMatrix> frameColorMatrix;
};

struct ComposedCell {
  QByteArray bytes;
  QByteArray format;  // "jpeg", or "png" when the JPEG encoding failed
  QSize decodedSize;  // the photo as decoded for this cell
};

class PrintCanvasComposer {
 public:
  static constexpr qint64 kMaxDecodePixels = 64'000'000;
  // Cells above this many pixels are refused.
  static constexpr qint64 kMaxCellPixels = qint64(1) << 28;

  // `threads`: compositions that may run at once; 0 chooses from the processors.
  explicit PrintCanvasComposer(int threads = 0);
  ~PrintCanvasComposer();
  PrintCanvasComposer(const PrintCanvasComposer&) = delete;
  PrintCanvasComposer& operator=(const PrintCanvasComposer&) = delete;

  // Failure: ImageError when the photo does not decode (with the code
  // kTooLarge when no decode could hold it at the size it is drawn at, even
  // alone), GenericError for a cell without area or too large. A frame that
  // cannot be read or decoded is left out.
  QCoro::Task<Result<ComposedCell>> compose(CellComposeRequest request);
  static constexpr const char* kTooLarge = "TOO_LARGE";

  // The same work on the calling thread.
  static Result<ComposedCell> composeNow(const CellComposeRequest& request);

  // The size a `photo` (upright) is decoded at for the photo's `box` in the
  // cell (turned with the photo): the side that fills the box under the cover
  // fit gets ceil(that box side × max(1, scale) × straighten zoom × 2), the
  // other side the photo's aspect; at most the photo's own size and at most
  // kMaxDecodePixels in all.
  static QSize decodeSize(QSizeF box, double scale, double rotationDeg, QSize photo);

  // The print's exposure tone curve (positive amounts) and luminance
  // sharpening on `image`, which becomes ARGB32. Nothing for a non-positive
  // amount and sharpness 0.
  static void applyExposureAndSharpen(QImage& image, double exposureAmount, double sharpness);

  // A separable Gaussian blur of standard deviation `sigma`, edges clamped.
  static QImage gaussianBlur(const QImage& image, double sigma);

 private:
  QThreadPool pool_;
};
