// The badge of a photo cell in edit mode: a pill with an edit mark, the zoom
// as a percentage and a button that resets the framing. Clicks beside the
// button fall through to the cell beneath.
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class EditBadge : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 26;

  explicit EditBadge(QWidget* parent = nullptr);

  // The stored scale, shown as (scale × 100) truncated, followed by "%".
  void setScale(double imageScale);
  QString text() const { return text_; }
  static QString scaleText(double imageScale);

  QAbstractButton* resetButton() const { return reset_; }
  std::function<void()> onReset;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void retranslate();
  void placeButton();

  QString text_;
  QAbstractButton* reset_;
};
