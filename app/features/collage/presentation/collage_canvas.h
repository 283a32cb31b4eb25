// The interactive picture of the current collage: the grid of cells with their
// photos at the magnet's aspect, divider handles, the drop target, the photo
// editing of one cell, the captions and the effects preview. It keeps no
// document: it draws CollageService's current project and makes every change
// through the service. Everything is custom-painted in canvas units (the
// picture's logical pixels before the workspace zoom, which scales it about
// the widget's centre).
#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/features/collage/models/collage_project.h"
#include "app/features/collage/presentation/collage_canvas_layout.h"
#include "app/features/collage/presentation/collage_photo_pictures.h"

class CollageService;
class FileWorkPool;
class QMenu;

class CollageCanvas : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kCellBorder = 1.2;
  static constexpr double kSelectionWidth = 2.5;
  static constexpr double kHudMargin = 6;
  static constexpr double kCaptionPadding = 4;
  static constexpr double kCaptionMargin = 16;
  static constexpr double kCaptionButton = 24;
  static constexpr double kCaptionButtonInset = 4;
  static constexpr double kMinCaptionSize = 0.02;
  static constexpr double kMaxCaptionSize = 0.6;

  explicit CollageCanvas(CollageService& service, QWidget* parent = nullptr);
  ~CollageCanvas() override;

  // The workspace zoom: the picture is drawn scaled about the widget's centre.
  void setZoom(double zoom);
  double zoom() const { return zoom_; }

  // The drawing area at the last layout, in canvas units; none before the first.
  std::optional<QSizeF> canvasSize() const { return canvasSize_; }
  // Canvas units to widget coordinates and back.
  QPointF fromCanvas(QPointF p) const;
  QPointF toCanvas(QPointF widgetPoint) const;

  std::optional<CollageCell> editingCell() const { return editingCell_; }
  std::optional<CollageCell> hoverCell() const { return hoverCell_; }
  bool isDragOver() const { return dragOver_; }

  // Areas of a caption on the canvas: its pointer area, the bordered box, and
  // the delete and resize buttons of the selected caption.
  struct CaptionAreas {
    QRectF area;
    QRectF box;
    QRectF deleteButton;
    QRectF resizeHandle;
  };
  CaptionAreas captionAreas(const CollageTextItem& caption) const;
  // The edit bar of a cell and its done button.
  struct HudAreas {
    QRectF bar;
    QRectF done;
  };
  HudAreas hudAreas(CollageCell cell) const;
  QString hudText(CollageCell cell) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  enum class Press { None, Cell, DoneButton, ColumnHandle, RowHandle, Caption, CaptionResize, CaptionDelete };
  struct Hit {
    Press kind = Press::None;
    CollageCell cell;
    int handle = 0;
    QString captionId;
  };

  const CollageProject* project() const;
  void relayout();
  void syncPictures();
  Hit hitAt(QPointF p) const;
  std::optional<CollageCell> cellAt(QPointF p) const;
  QRectF cellRect(CollageCell cell) const;
  bool isEditing(CollageCell cell) const { return editingCell_ == cell; }
  // The editing cell while the grid still shows it: the cell whose edit bar is drawn.
  std::optional<CollageCell> barCell() const;
  QFont captionFont(const CollageTextItem& caption) const;
  void loadCaptionFonts();

  void onCellTap(CollageCell cell);
  void toggleInlineEdit(CollageCell cell);
  void onHandleDrag(CollageCanvasLayout::Axis axis, int index, double delta);
  void moveCaption(const QString& id, QPointF delta);
  void resizeCaption(const QString& id, double deltaY);
  void showContextMenu(QPoint globalPos, CollageCell cell);
  void clearDrag();

  static QCoro::Task<void> replace(QPointer<CollageCanvas> self, CollageCell cell);
  static QCoro::Task<void> placeDrop(QPointer<CollageCanvas> self, QStringList paths, CollageCell target,
                                    QString notTaken);

  void paintCell(QPainter& painter, const CollageProject& project, CollageCell cell) const;
  void paintHud(QPainter& painter, CollageCell cell) const;
  void paintCaptions(QPainter& painter, const CollageProject& project) const;

  QPointer<CollageService> service_;
  CollagePhotoPictures pictures_;
  double zoom_ = 1;
  CollageCanvasLayout::Placement placement_;
  bool laidOut_ = false;
  std::optional<QSizeF> canvasSize_;

  bool dragOver_ = false;
  std::optional<CollageCell> hoverCell_;
  std::optional<CollageCell> editingCell_;
  double pinchStartScale_ = 1;
  QPointF pinchStartOffset_;
  double pinchFactor_ = 1;
  bool pinching_ = false;
  bool pointerPan_ = false;
  std::optional<QPointF> lastPointer_;  // in the editing cell

  Hit press_;
  QPointF pressPoint_;  // canvas units
  QPointF lastMove_;
  bool movedFar_ = false;
  std::optional<QString> movingCaption_;
  double movingCx_ = 0;
  double movingCy_ = 0;
  std::optional<QString> resizingCaption_;
  double resizingSize_ = 0;
  std::optional<Hit> hoverHandle_;
  QSet<QString> fontsAsked_;
};
