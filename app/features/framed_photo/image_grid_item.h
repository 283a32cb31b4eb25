// One photo of a photo grid: the framed photo cell with its star, face and
// effects buttons, the selection frame, and the copies control under it.
// The three buttons are painted and hit-tested by one widget over the photo,
// which takes clicks only on them: a grid shows dozens of cells at once, and
// each widget of a cell adds to the time its first show holds the screen.
// It keeps no state of its own: the owner passes the photo and the flags
// (setState) and stores every change the callbacks report.
//
// In edit mode it shows the framed cell alone, so every gesture reaches the
// framing. The owner sizes the item from the cell aspect and adds
// kCopiesRowHeight for the copies row when hasCopiesRow().
#pragma once

#include <QWidget>
#include <functional>

#include "app/core/models/image_item.h"

class DuplicateControls;
class InteractiveFramedImage;

class ImageGridItem : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCopiesRowHeight = 50;
  static constexpr int kActionMargin = 8;
  static constexpr int kActionGap = 4;
  static constexpr int kStarMargin = 6;
  static constexpr int kButtonSize = 30;
  static constexpr double kSelectionWidth = 3.5;
  static constexpr QRgb kEffectsActiveColor = 0xFF2E7D32;
  static constexpr QRgb kStarredColor = 0xFFFFC107;

  enum class Action { Star, Face, Effects };

  struct Callbacks {
    std::function<void()> onTap;
    std::function<void(const ImageItem&)> onImageUpdated;
    std::function<void(int)> onDuplicateCountChanged;
    std::function<void(const ImageItem&)> onEffectsPressed;
    // Without it the face button is not shown.
    std::function<void(const ImageItem&)> onDetectFaces;
    std::function<void(const ImageItem&)> onStarToggled;
  };

  ImageGridItem(const ImageItem& imageItem, Callbacks callbacks, bool isEffectsActive = false, bool isSelected = false,
                QWidget* parent = nullptr);

  // Makes the copies row ahead and styles the item, so that its first show
  // only places it: for an item made before its photo is known.
  void prepare();

  // The owner's rebuild with its stored photo and flags.
  void setState(const ImageItem& imageItem, bool isEffectsActive, bool isSelected);
  const ImageItem& imageItem() const { return item_; }

  // Outside edit mode and with a file to show.
  static bool hasCopiesRow(const ImageItem& imageItem) { return !imageItem.isEditMode && !imageItem.path.isEmpty(); }

  InteractiveFramedImage* framedImage() const { return framed_; }
  // The copies row and the selection frame: none until first shown.
  DuplicateControls* duplicateControls() const { return copies_; }
  // Where an action's button lies in the item; empty while it is not shown
  // (edit mode; the face button without onDetectFaces).
  QRect actionRect(Action action) const;
  // The widget that paints the buttons and takes their clicks.
  QWidget* actionButtons() const;
  QWidget* selectionFrame() const { return selection_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void relayout();
  void makeCopiesRow();
  // The buttons' places and looks for the current photo, flags and direction.
  void placeActions();
  void onAction(Action action);

  ImageItem item_;
  Callbacks callbacks_;
  bool effectsActive_;
  bool selected_;
  InteractiveFramedImage* framed_;
  DuplicateControls* copies_ = nullptr;
  class ActionButtons;
  ActionButtons* actions_;
  QWidget* selection_ = nullptr;
};
