// A small turning arc that shows work in progress (inside buttons and lists).
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

class SmallProgressRing : public QWidget {
  Q_OBJECT
 public:
  explicit SmallProgressRing(int size, QWidget* parent = nullptr);

  // Invalid: the theme's primary colour.
  void setColor(const QColor& color);

  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int size_;
  QColor color_;
  // A child, so that whoever looks for the timers running under a window finds it.
  QTimer timer_{this};
  int angle_ = 0;
};
