// The editing surface of the frame designer: shows the open design at the
// page's zoom and offset, fits and centres the template, and turns the mouse,
// keys and dropped element cards into selection, moves, resizes, turns, text
// edits, deletions and new elements. It never changes the design itself: every
// change leaves as a signal that the page passes to FrameDesignerService, whose
// notification brings the changed design back through setProject.
#pragma once

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/services/clock.h"
#include "app/features/frame_designer/models/design_project.h"
#include "app/features/frame_designer/models/element_asset.h"
#include "app/features/frame_designer/presentation/design_canvas_painter.h"
#include "app/features/frame_designer/presentation/design_element_edits.h"
#include "app/features/frame_designer/presentation/design_pictures.h"
#include "app/features/frame_designer/presentation/selection_chrome.h"

class FileWorkPool;

class DesignCanvas : public QWidget {
  Q_OBJECT
 public:
  // Two presses on the same text closer than this open its text edit.
  static constexpr qint64 kDoublePressMs = 350;
  // The share of the limiting side the fitted template takes.
  static constexpr double kFitShare = 0.85;
  static constexpr QRgb kBackdrop = 0xFFF5F5F5;

  explicit DesignCanvas(QWidget* parent = nullptr);
  ~DesignCanvas() override;

  // A design with another project or template id is fitted again, its
  // template picture requested, and pointer input ignored for one event-loop turn.
  void setProject(const DesignProject& project);
  const std::optional<DesignProject>& project() const { return project_; }
  void setShowGrid(bool show);
  // Logical pixels per template pixel, and where the template's origin is drawn.
  void setCanvasZoom(double zoom);
  void setCanvasOffset(QPointF offset);
  double canvasZoom() const { return zoom_; }
  QPointF canvasOffset() const { return offset_; }
  // The chrome, selection borders and light-grey backdrop.
  void setShowSelection(bool show);
  void setShowBackground(bool show);

  // Where press times are read; the application's clock by default.
  void setClock(std::shared_ptr<Clock> clock);
  // How text styles become fonts; the registered FontResolver by default.
  void setFontLookup(DesignText::FontLookup fonts);

  // The pictures and drawings loaded so far (the template picture among them).
  const DesignPictures& pictures() const { return pictures_; }
  bool isInputSuppressed() const { return inputSuppressed_; }

  // Canvas pixels to template pixels.
  QPointF screenToCanvas(QPointF point) const;
  // The topmost element under a template point.
  std::optional<DesignerElement> getElementAtPoint(QPointF point) const;
  // The chrome of the selected element, whether shown or not; none without a selection.
  std::optional<SelectionChrome> selectionChrome() const;
  bool isInSelectionUi(QPointF point) const;
  // The painter of the current design with this canvas's switches.
  DesignCanvasPainter designPainter() const;
  // Opens the text edit of a text element; saving sends it with the new text.
  void startInlineTextEdit(const DesignerElement& element);

 signals:
  void elementSelected(const std::optional<QString>& id);
  void elementUpdated(const DesignerElement& element);
  void elementMoved(const QString& id, QPointF position);
  void elementDeleted(const QString& id);
  void zoomChanged(double zoom);
  void offsetChanged(QPointF offset);
  void assetDropped(const ElementAsset& asset, QPointF position);
  // A picture or drawing came back from its decode: loaded, failed or no longer wanted.
  void picturesChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // A drag of one of the selected element's handles, or a press on a tool button.
  struct ChromePress {
    SelectionChrome::Part part = SelectionChrome::Part::None;
    DesignerElement element;
    QPointF startPointer;  // canvas pixels
    DesignElementEdits::ResizeStart resize;
    QPointF centre;  // template pixels, for the rotate drag
    double startAngle = 0;
  };

  DesignText::FontLookup fonts() const;
  QSizeF boxSize(const DesignerElement& element) const;
  void maybeAutoCenter(QSizeF viewport);
  void pointerDown(QPointF point);
  void pressChrome(SelectionChrome::Part part, QPointF point);
  void dragChrome(QPointF point);
  void releaseChrome(QPointF point);
  void runTool(SelectionChrome::Part part);
  double angleAround(QPointF centre, QPointF point) const;

  void ensureTemplateImageLoaded();
  void requestElementPictures();
  // The device pixels a box of the design (template pixels) takes at the
  // zoom it is shown at: the zoom that fits a new design until it is set.
  QSize shownSize(QSizeF box) const;
  // Whether a picture decoded for `bound` (`image`, null when none) is too
  // small to show at `shown`: it was cut down to its bound, and less than shown.
  static bool needsLarger(const QImage& image, QSize bound, QSize shown);
  // The bound a picture shown at `shown` is decoded for: a quarter more, so
  // that a little zoom does not decode it again.
  static QSize decodeBound(QSize shown);
  static QCoro::Task<void> loadTemplatePicture(QPointer<DesignCanvas> self, QString path, QString localPath,
                                               QSize bound);
  static QCoro::Task<void> loadElementPicture(QPointer<DesignCanvas> self, QString localPath, bool vector,
                                              QSize bound);
  static QCoro::Task<void> runTextEdit(QPointer<DesignCanvas> self, DesignerElement element);

  std::optional<DesignProject> project_;
  bool showGrid_ = true;
  double zoom_ = 1;
  QPointF offset_;
  bool showSelection_ = true;
  bool showBackground_ = true;
  std::shared_ptr<Clock> clock_ = Clock::app();
  const QString dataFolder_;  // where "assets/…" paths lie
  DesignText::FontLookup fonts_;

  bool inputSuppressed_ = false;
  // The element drag of the mouse's left button.
  bool pointerActive_ = false;
  QPointF pressPoint_;  // template pixels
  std::optional<QString> draggedId_;
  QPointF dragStart_;
  std::optional<QString> lastTapId_;
  std::optional<qint64> lastTapTime_;
  std::optional<ChromePress> chromePress_;
  std::optional<QString> lastFitKey_;
  std::optional<QSizeF> lastViewport_;
  // The zoom that fits the design just opened, until the page sets it.
  std::optional<double> fitZoom_;

  // The template picture held and the path it came from; the path being loaded.
  // Each picture is decoded at the size it is shown, for a bound kept beside it.
  QString templatePath_;
  QString wantedTemplatePath_;
  QSize templateBound_;
  QSize wantedTemplateBound_;
  QHash<QString, QSize> pictureBounds_;
  DesignPictures pictures_;
  QSet<QString> pendingPictures_;
  QSet<QString> failedPictures_;
  // The pictures' reads: a custom frame on a share that stopped answering
  // holds neither the window nor the canvas's end.
  std::unique_ptr<FileWorkPool> pool_;
};
