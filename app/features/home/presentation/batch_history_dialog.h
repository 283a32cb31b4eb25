// The recent-prints dialog: one earlier batch at a time, paged from the
// newest to the oldest, its photos as tiles that put a copy back on screen.
#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <functional>
#include <qcoro/qcorotask.h>

#include "app/core/models/image_batch_snapshot.h"
#include "app/shared/app_dialog.h"

class BatchThumbnail;
class FileWorkPool;
class QGridLayout;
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
  QList<BatchThumbnail*> tiles() const { return tiles_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  static QCoro::Task<void> restore(QPointer<BatchHistoryDialog> self, ImageItem photo);
  void rebuild();
  void layoutTiles(int dialogWidth);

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
  QGridLayout* gridLayout_;
  QList<BatchThumbnail*> tiles_;
};
