// The designer's side panel of the operator's own elements: an explanation,
// an upload button and the saved elements as cards that are added to the
// design by a tap or a drag and can be removed from the saved list.
#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/features/frame_designer/models/element_asset.h"

class ElementCard;
class FileWorkPool;
class QStackedWidget;
class QSvgRenderer;

class ElementsPanel : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSizeF kUnreadSize{600, 600};
  static constexpr QSizeF kDefaultCanvas{1875, 2500};
  static constexpr double kSidePanelWidth = 280;
  static constexpr QSizeF kDragImageSize{100, 80};

  struct Callbacks {
    std::function<void(const ElementAsset&)> onAddElement;
    std::function<QCoro::Task<void>(ElementAsset)> onRemoveElement;
    // The stored asset, or none when storing failed.
    std::function<QCoro::Task<std::optional<ElementAsset>>(QString path, QString name, QSizeF size)> onUploadElement;
  };

  ElementsPanel(QList<ElementAsset> elements, Callbacks callbacks, std::optional<QSizeF> canvasSize,
                QWidget* parent = nullptr);
  ~ElementsPanel() override;

  void setElements(QList<ElementAsset> elements);
  void setCanvasSize(std::optional<QSizeF> canvasSize) { canvasSize_ = canvasSize; }
  QList<ElementCard*> cards() const { return cards_; }
  // How many cards were made so far: each one reads its picture.
  int cardsBuilt() const { return cardsBuilt_; }

  // Pick a file, read its size and hand it to onUploadElement; the stored
  // asset is added to the design at once. A file that is not a picture is
  // named in a message and neither stored nor placed.
  QCoro::Task<void> uploadElement();
  // Asks, then removes the saved element and says so.
  QCoro::Task<void> confirmAndRemove(ElementAsset asset);
  void addElement(const ElementAsset& asset);

  // Pixel size of a raster picture file that decodes whole; none otherwise.
  static std::optional<QSizeF> readImageSize(const QString& path);
  // The size an SVG file declares; none when it declares none or cannot be read.
  static std::optional<QSizeF> readSvgSize(const QString& path);
  static std::optional<QSizeF> svgSizeFromText(const QString& text);
  // The size an upload is stored at, by its extension: a png or jpg that
  // decodes at its own size; an SVG that loads as a drawing at the size it
  // declares, else kUnreadSize. None for any other file: it is no picture.
  static std::optional<QSizeF> uploadSize(const QString& path);
  // Shrunk with its proportions kept to fit into `canvas` (kDefaultCanvas
  // without one); never enlarged.
  static QSizeF clampToCanvas(QSizeF size, std::optional<QSizeF> canvas);
  // Whether a drag that no target took adds the element: its drag image
  // (window coordinates) lies beyond the side panel's width, measured from the
  // window edge the panel stands at in `direction`.
  static bool dropOutsideAdds(const QRectF& dragImage, double windowWidth, Qt::LayoutDirection direction);

 private:
  void layoutCards();
  bool eventFilter(QObject* watched, QEvent* event) override;

  Callbacks callbacks_;
  std::optional<QSizeF> canvasSize_;
  QList<ElementAsset> elements_;
  QStackedWidget* list_;
  QWidget* grid_;
  QList<ElementCard*> cards_;
  int cardsBuilt_ = 0;
  // Uploads read before they are stored: a file on a share that stopped
  // answering holds neither the window nor the panel's end.
  std::unique_ptr<FileWorkPool> readers_;
};

// One saved element: its picture over its name, a remove button at the corner.
class ElementCard : public QWidget {
  Q_OBJECT
 public:
  ElementCard(const ElementAsset& asset, ElementsPanel* panel);
  ~ElementCard() override;

  const ElementAsset& asset() const { return asset_; }
  QWidget* removeButton() const { return remove_; }
  bool isDragging() const { return dragging_; }
  // The 100 x 80 image that follows the pointer while the card is dragged.
  QPixmap dragImage() const;

  enum class Picture { Raster, Vector, None };
  static Picture pictureKind(const QString& assetPath);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void paintPicture(QPainter& painter, const QRectF& area);
  void startDrag(QPointF grab);

  ElementAsset asset_;
  ElementsPanel* panel_;
  QWidget* remove_;
  std::shared_ptr<QSvgRenderer> vector_;
  QString pictureKey_;
  std::optional<QPointF> pressAt_;
  bool dragging_ = false;
};
