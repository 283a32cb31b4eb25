// The copies stepper under a photo: minus, the count, plus. The count can be
// typed after a click on it. Every new count goes to `onCountChanged`; the
// owner stores it and hands the updated photo back with setImageItem.
#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "app/core/models/image_item.h"

class QHBoxLayout;

class DuplicateControls : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxCount = 99;
  static constexpr int kButtonSize = 32;
  static constexpr int kIconSize = 18;
  static constexpr int kFieldWidth = 40;
  static constexpr int kFieldHeight = 24;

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

  QAbstractButton* minusButton() const { return minus_; }
  QAbstractButton* plusButton() const { return plus_; }
  QWidget* countLabel() const { return count_; }
  // The typing field, made on first use.
  QLineEdit* field();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void retranslate();
  void report(int count);

  ImageItem item_;
  std::function<void(int)> onCountChanged_;
  int minCount_;
  bool editing_ = false;
  QAbstractButton* minus_;
  QAbstractButton* plus_;
  QWidget* count_;
  QHBoxLayout* row_;
  QLineEdit* field_ = nullptr;
};
