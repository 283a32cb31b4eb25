// The enlargements page: the starred photos in a grid of framed cells with
// their own enlargement size, copies, a common frame thickness and effects of
// their own, beside the print panel; photos can be dropped onto it, removed
// one by one or all at once.
//
// Cells and the print panel get "shadow" copies of the starred photos, whose
// ids carry the prefix "seff_": EffectsManager keeps the enlargements' effects
// under those ids, so the home screen's effects of the same photos stay as
// they are. The shadow effects are made again from the home ones at every
// opening. Opened with PageNavigator::push(new StarredPage()).
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "app/core/models/image_item.h"
#include "app/features/magnet/magnet_size_model.h"

class EffectsManager;
class EffectsSidebar;
class FileWorkPool;
class ImageGridItem;
class ImageManager;
class MagnetSizeManager;
class PrintSidebar;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class ValueSlider;

class StarredPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* kShadowPrefix = "seff_";
  static constexpr int kPrintPanelWidth = 260;
  static constexpr int kSpacing = 16;
  static constexpr int kMessageMs = 2000;
  static constexpr int kStrokePixels = 20;  // the slider's steps, and pixels at stroke 1

  explicit StarredPage(QWidget* parent = nullptr);
  ~StarredPage() override;

  static QString toShadowId(const QString& id);
  static QString fromShadowId(const QString& id);
  static ImageItem withShadowId(const ImageItem& item);
  // "גודל" without a size, else "{0}×{1} ס״מ" with one decimal, a trailing ".0" dropped.
  static QString sizeLabel(const std::optional<MagnetSizeModel>& size);
  // Stroke × 20, rounded, followed by "px".
  static QString strokeText(double stroke);
  // A cell for a window `windowWidth` wide with `columns` columns: the picture
  // in the size's shape for the photo's orientation, plus the copies row.
  static QSizeF cellSize(double windowWidth, double columns, const MagnetSizeModel& size, const ImageItem& photo);

  // --- state ---------------------------------------------------------------------
  const QList<ImageItem>& items() const { return items_; }
  double columns() const { return columns_; }
  std::optional<MagnetSizeModel> enlargementSize() const { return size_; }
  double strokeValue() const { return stroke_; }
  bool startFromZero() const { return startFromZero_; }
  bool showEffectsPanel() const { return showEffectsPanel_; }
  std::optional<QString> selectedId() const { return selectedId_; }
  bool isDragging() const { return dragging_; }
  bool isLoaded() const { return loaded_; }

  // --- actions -------------------------------------------------------------------
  void zoomIn();
  void zoomOut();
  void setStroke(double value);
  void toggleStartFromZero();
  void setAllDuplicateCount(int count);
  void setDuplicateCount(const QString& id, int count);
  void removeStar(const ImageItem& item);
  void toggleStar(const ImageItem& item);
  void openEffects(const ImageItem& item);
  void closeEffectsPanel();
  void updateFraming(const ImageItem& edited);
  void showSizePicker();
  void applySize(const MagnetSizeModel& size);
  // Asks, then un-stars and forgets every enlargement. Completes when the dialog closed.
  QCoro::Task<void> clearAllStarred();
  // Adds the dropped pictures that are new and readable. Completes when done.
  QCoro::Task<void> handleDroppedFiles(QStringList paths);

  // --- parts, for tests and screenshots --------------------------------------------
  QToolButton* backButton() const { return back_; }
  QLabel* titleLabel() const { return title_; }
  QToolButton* zoomOutButton() const { return zoomOut_; }
  QToolButton* zoomInButton() const { return zoomIn_; }
  QLabel* zoomLabel() const { return zoomLabel_; }
  QPushButton* sizeButton() const { return sizeButton_; }
  QWidget* strokeRow() const { return strokeRow_; }
  ValueSlider* strokeSlider() const { return strokeSlider_; }
  QLabel* strokeLabel() const { return strokePx_; }
  QPushButton* startFromButton() const { return startFrom_; }
  QPushButton* resetButton() const { return reset_; }
  QWidget* emptyState() const { return empty_; }
  QScrollArea* grid() const { return scroll_; }
  QWidget* dragOverlay() const { return overlay_; }
  PrintSidebar* printSidebar() const { return printSidebar_; }
  EffectsSidebar* effectsSidebar() const { return effectsSidebar_; }
  ImageGridItem* cellFor(const QString& id) const;
  QPushButton* removeBadgeFor(const QString& id) const;

 signals:
  void rebuilt();
  void loaded();
  // Every message given to the message bar, in order.
  void messageShown(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct Cell {
    QWidget* box;
    ImageGridItem* item;
    QPushButton* remove;
  };

  void build();
  QWidget* buildTitleBar();
  QWidget* buildToolRow();
  QWidget* buildEmptyState();
  QWidget* buildGridPage();
  QWidget* buildDragOverlay();
  void load();
  void rebuild();
  void retranslate();
  void refreshCells();
  void layoutCells();
  void refreshEffectsPanel();
  void placeOverlays();
  Cell makeCell(const ImageItem& shadow);
  void copyEffectsToShadow(const ImageItem& item);
  QList<ImageItem> shadowItems() const;
  int indexOf(const QString& id) const;
  void unstarHomePhoto(const QString& path);
  void say(const QString& text);
  static QCoro::Task<void> runClearAll(QPointer<StarredPage> self);
  static QCoro::Task<void> runDrop(QPointer<StarredPage> self, QStringList paths);

  ImageManager* imageManager_;
  MagnetSizeManager* magnetSizeManager_;
  EffectsManager* effectsManager_;

  QList<ImageItem> items_;
  double columns_ = 5;
  std::optional<MagnetSizeModel> size_;
  double stroke_ = 0;
  bool startFromZero_ = false;
  bool showEffectsPanel_ = false;
  std::optional<QString> selectedId_;
  bool dragging_ = false;
  bool loaded_ = false;
  // Checks that dropped pictures decode: a file on a share that stopped
  // answering holds neither the window nor the page's end.
  std::unique_ptr<FileWorkPool> readers_;

  QToolButton* back_ = nullptr;
  QLabel* starIcon_ = nullptr;
  QLabel* title_ = nullptr;
  QToolButton* zoomOut_ = nullptr;
  QToolButton* zoomIn_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  QPushButton* sizeButton_ = nullptr;
  QLabel* sizeText_ = nullptr;
  QWidget* strokeRow_ = nullptr;
  QLabel* strokeIcon_ = nullptr;
  QLabel* strokeTitle_ = nullptr;
  ValueSlider* strokeSlider_ = nullptr;
  QLabel* strokePx_ = nullptr;
  QPushButton* startFrom_ = nullptr;
  QPushButton* reset_ = nullptr;
  QWidget* body_ = nullptr;
  PrintSidebar* printSidebar_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* gridPage_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QLabel* hint_ = nullptr;
  QWidget* overlay_ = nullptr;
  EffectsSidebar* effectsSidebar_ = nullptr;
  QHash<QString, Cell> cells_;  // by shadow id
};
