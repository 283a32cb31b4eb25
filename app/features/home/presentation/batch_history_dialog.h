// The recent-prints dialog: one earlier batch at a time, paged from the
// newest to the oldest, its photos as tiles that put a copy back on screen.
// As in the home grid, only the tiles of the rows in view and within a
// margin around it exist (and hold a picture): a batch of thousands of photos
// costs what a few rows cost.
#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <functional>
#include <qcoro/qcorotask.h>

#include "app/core/models/image_batch_snapshot.h"
#include "app/features/framed_photo/home_image_grid.h"
#include "app/shared/app_dialog.h"

class BatchThumbnail;
class FileWorkPool;
class QLabel;
class QToolButton;

class BatchHistoryDialog : public AppDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 760;
  static constexpr int kMaxHeight = 620;
  static constexpr int kMargin = 16;
  static constexpr int kColumns = 5;
  static constexpr int kSpacing = 8;
  static constexpr int kScrollBarRoom = 14;
  // How far beyond the view tiles are made, as the home grid builds its cells.
  static constexpr int kBuildMargin = HomeImageGrid::kBuildMargin;

  // Adds a copy of the photo and answers whether it did; it may take a while.
  using Restore = std::function<QCoro::Task<bool>(ImageItem photo)>;

  // `snapshots` newest first; `isOnScreen` answers whether a path is among the
  // photos on the screen; `onRestore` adds a copy. The tiles' pictures are
  // decoded on `pictures`, which outlives the dialog.
  BatchHistoryDialog(QList<ImageBatchSnapshot> snapshots, std::function<bool(const QString& path)> isOnScreen,
                     Restore onRestore, FileWorkPool& pictures, QWidget* parent);
  ~BatchHistoryDialog() override;

  int index() const { return index_; }
  void showOlder();
  void showNewer();

  QToolButton* olderButton() const { return older_; }
  QToolButton* newerButton() const { return newer_; }
  QLabel* positionLabel() const { return position_; }
  QLabel* batchLabel() const { return batch_; }
  QToolButton* closeButton() const { return close_; }
  // The tiles that exist now, in the batch's order.
  QList<BatchThumbnail*> tiles() const { return tiles_.values(); }
  // The tile of the batch's `index`th photo, null while it is far from the view.
  BatchThumbnail* tileAt(int index) const { return tiles_.value(index); }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static QCoro::Task<void> restore(QPointer<BatchHistoryDialog> self, ImageItem photo);
  void rebuild();
  void layoutTiles(int dialogWidth);
  // Makes the tiles of the rows near the view, drops the others and places them.
  void placeTiles();
  BatchThumbnail* makeTile(int index);

  QList<ImageBatchSnapshot> snapshots_;
  std::function<bool(const QString&)> isOnScreen_;
  Restore onRestore_;
  FileWorkPool& pictures_;
  QSet<QString> restoring_;  // paths whose adding runs
  int index_ = 0;
  QToolButton* close_;
  QToolButton* older_;
  QToolButton* newer_;
  QLabel* position_;
  QLabel* batch_;
  QWidget* grid_;
  int side_ = 24;  // of a tile's square
  QMap<int, BatchThumbnail*> tiles_;  // by the photo's place in the batch
};
