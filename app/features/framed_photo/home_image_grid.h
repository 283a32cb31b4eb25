// The home screen's photo grid: rows of magnet-shaped framed photo cells,
// sized from the grid zoom and the magnet size, built only near the visible
// area (the rows in view at once, the cells around it one a turn) so that
// batches of hundreds of photos scroll smoothly.
//
// It keeps no photos of its own: the owner passes the list and the flags
// (setParams) and stores every change the callbacks report. Cells of photos
// that stay are kept across setParams, so a rebuild never reloads them.
//
// While it has fewer cells than a screenful, it makes spare cells, one a turn,
// styled and hidden: the first show after an import places them instead of
// making and styling a screenful of cells in the turn that shows them.
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <functional>
#include <optional>

#include "app/core/models/image_item.h"

class ImageGridItem;

struct HomeImageGridParams {
  QList<ImageItem> images;
  double gridZoom = 5;  // photos per row wanted
  std::function<void(const ImageItem&)> onSelectImage;
  std::function<void(const ImageItem&)> onImageUpdated;
  std::function<void(const QString& id, int count)> onDuplicateCountChanged;
  std::function<void(const ImageItem&)> onToggleEffects;
  std::function<void(const ImageItem&)> onDetectFaces;
  std::function<void(const ImageItem&)> onToggleStar;
  // A press on the grid that no cell takes (between and around the cells).
  std::function<void()> onBackgroundTap;
  std::optional<QString> effectsImageId;
  std::optional<QString> selectedImageId;
  // The window's width, for the largest cell a zoom may give.
  int windowWidth = 0;
};

class HomeImageGrid : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr int kPadding = 16;
  static constexpr int kSpacing = 16;
  static constexpr int kBuildMargin = 800;

  // Cell width and photos per row for a grid `gridWidth` wide in a window
  // `windowWidth` wide. Photos per row in whole numbers: a width that fits c
  // cells of the width shows c; never below 1, and never a negative width.
  struct Geometry {
    int columns = 1;
    double cellWidth = 1;
    int perRow = 1;
  };
  static Geometry computeGeometry(double gridWidth, double windowWidth, double gridZoom);
  // A cell's picture area and its full size (with the copies row).
  static QSizeF pictureSize(double cellWidth, double aspect);
  static QSizeF cellSize(const ImageItem& photo, double cellWidth, double aspect);

  explicit HomeImageGrid(HomeImageGridParams params, QWidget* parent = nullptr);

  void setParams(HomeImageGridParams params);
  const HomeImageGridParams& params() const { return params_; }

  const Geometry& geometry() const { return geometry_; }
  int rowCount() const { return int(rows_.size()); }
  // The rows that exist now (near the view), and their cells by photo id.
  QList<int> builtRows() const;
  ImageGridItem* cellFor(const QString& id) const;
  // Runs a cell's pending single tap now, so that what comes next (a key)
  // acts on the photo the operator clicked; false when no tap is pending.
  bool firePendingTap();
  // The rectangle of a photo's cell in the grid's content, whether built or not.
  std::optional<QRect> cellRect(const QString& id) const;
  // Brings the photo's cell to the middle of the view: animated over 250 ms
  // when it is built, else a jump near it and then a 200 ms animation.
  void scrollToCentre(const QString& id);
  bool isScrollAnimating() const { return scrollAnimation_.state() == QAbstractAnimation::Running; }
  // Cells made ahead for photos to come, hidden, and how many it makes:
  // about a screenful, less the cells it has.
  int spareCount() const { return int(spares_.size()); }
  int sparesWanted() const;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct Row {
    int first = 0;  // index of its first photo
    int count = 0;
    int top = 0;
    int height = 0;
    QList<QSizeF> cells;
    bool operator==(const Row&) const = default;
  };

  // Where the cells go at the grid's size now, and whether the vertical bar shows.
  struct Arrangement {
    int width = 0;
    Geometry geometry;
    QList<Row> rows;
    int height = 0;
    bool bar = false;
  };

  void relayout();
  Arrangement arrange() const;
  // The rows of the photos in a grid `width` wide, its geometry and its height.
  QList<Row> layRows(int width, Geometry& geometry, int& height) const;
  void showBar(bool shown);
  void buildVisibleRows();
  void buildNextMarginCell();
  int distanceFromView(const Row& row) const;
  bool hasCells(const Row& row) const;
  void placeCells(int r, int upTo);
  void dropRow(int r);
  void animateScrollTo(int value, int ms);
  ImageGridItem* makeCell();
  // A spare cell, or a new one, given the photo.
  ImageGridItem* cellForPhoto(const ImageItem& photo);
  void makeSpare();
  double aspectFor(const ImageItem& photo) const;

  HomeImageGridParams params_;
  Geometry geometry_;
  QList<Row> rows_;
  QStringList ids_;  // the photos' ids in order, for indexById_
  QHash<QString, int> indexById_;
  QWidget* content_;
  // Built rows: row index -> its cells placed so far (all of them but in a row of the margin being made).
  QHash<int, QList<ImageGridItem*>> built_;
  QHash<QString, ImageGridItem*> cells_;
  bool layoutPending_ = false;  // rows known, cells not placed until its first layout at its real size
  QList<ImageGridItem*> spares_;
  QVariantAnimation scrollAnimation_;
  QTimer buildMargin_;
  QTimer makeSpares_;
};
