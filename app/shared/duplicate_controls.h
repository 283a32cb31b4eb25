// The copies stepper under a photo: minus, the count, plus. The count can be
// typed after a click on it. Every new count goes to `onCountChanged`; the
// owner stores it and hands the updated photo back with setImageItem.
//
// One widget paints and hit-tests its three parts: every photo cell has one,
// and a widget per part made each new cell several times dearer to show.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "app/core/models/image_item.h"

class DuplicateControls : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxCount = 99;
  static constexpr int kButtonSize = 32;
  static constexpr int kIconSize = 18;
  static constexpr int kFieldWidth = 40;
  static constexpr int kFieldHeight = 24;

  // In reading order.
  enum class Part { None, Minus, Count, Plus };

  DuplicateControls(const ImageItem& imageItem, std::function<void(int)> onCountChanged, int minCount,
                    QWidget* parent = nullptr);
  ~DuplicateControls() override;

  // The owner's photo after a change. The typed text is kept while editing.
  void setImageItem(const ImageItem& imageItem);
  const ImageItem& imageItem() const { return item_; }
  int minCount() const { return minCount_; }

  bool isEditing() const { return editing_; }
  void startEditing();
  // Reports the typed count when it is a whole number within minCount..99,
  // else puts the current count back; a second end is ignored.
  void endEditing();

  // Where a part lies in the control (mirrored right to left), and whether a
  // press on minus or plus would change the count.
  QRect partRect(Part part) const;
  Part partAt(QPoint pos) const;
  bool isPartEnabled(Part part) const;
  // The typing field, made on first use.
  QLineEdit* field();

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void refresh();
  void placeField();
  void report(int count);
  void setHovered(Part part);
  int middleWidth() const;
  QFont chipFont() const;
  void paintStep(QPainter& p, Part part);
  void paintChip(QPainter& p);

  ImageItem item_;
  std::function<void(int)> onCountChanged_;
  int minCount_;
  bool editing_ = false;
  Part hovered_ = Part::None;
  Part pressed_ = Part::None;
  QLineEdit* field_ = nullptr;
};
