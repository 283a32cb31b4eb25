// One photo tile of the recent-prints dialog: the photo cover-fitted in its
// own shape (kept between 1:2 and 2:1) with rounded corners, a check veil when
// the photo is already on the screen, else a plus badge and a tap that adds
// it; while its adding runs, a veil with a turning ring that takes no tap.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "app/core/models/image_item.h"

class FileWorkPool;

class BatchThumbnail : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int kDecodeWidth = 256;
  static constexpr double kRadius = 8;

  // The picture is decoded on `pool`, within its limit (none when the file
  // gives no answer); a tile gone before its turn decodes nothing. Without
  // `onTap` a tap does nothing.
  BatchThumbnail(const ImageItem& item, bool alreadyAdded, std::function<void()> onTap, FileWorkPool& pool,
                 QWidget* parent = nullptr);
  ~BatchThumbnail() override;

  // Width over height of the tile: the photo's, within 0.5..2; 1 without a valid size.
  static double tileAspect(const ImageItem& item);
  // The thumbnail, else the photo file, 256 pixels wide; null when neither can be read.
  static QImage loadPicture(const ImageItem& item);

  const ImageItem& item() const { return item_; }
  bool alreadyAdded() const { return alreadyAdded_; }
  // On screen now: the check veil, and no tap.
  void setAlreadyAdded();
  // While its photo is being added: taps do nothing.
  bool isBusy() const { return busy_; }
  void setBusy(bool busy);
  bool isLoaded() const { return loaded_; }
  // Null until loaded, and when no picture could be read.
  const QImage& picture() const { return picture_; }
  // The tile inside the widget's square.
  QRectF tileRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refreshCursor();

  ImageItem item_;
  bool alreadyAdded_;
  std::function<void()> onTap_;
  bool busy_ = false;
  int busyAngle_ = 0;
  QTimer busyTurn_;
  bool loaded_ = false;
  QImage picture_;
  // Shared with its decode, which waits for a thread: false once the tile is gone.
  std::shared_ptr<std::atomic<bool>> wanted_ = std::make_shared<std::atomic<bool>>(true);
};
