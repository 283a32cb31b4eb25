// One window button of the title bar (minimise, maximise, close): a 40 by 56
// area with a 16-pixel icon; under the pointer the close button turns red with
// a white icon and the others take a faint highlight, animated over 120 ms.
// The second press of a double click does nothing: its first click may have
// closed a page whose button lay over this one.
#pragma once

#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class WindowControlButton : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 40;
  static constexpr int kHeight = 56;
  static constexpr int kIconSize = 16;
  static constexpr int kHoverMs = 120;

  // `icon` names a Material icon (app_icon.h).
  WindowControlButton(const char* icon, const QString& tooltip, std::function<void()> onPressed, bool isClose,
                      QWidget* parent = nullptr);

  QSize sizeHint() const override { return {kWidth, kHeight}; }
  bool isClose() const { return isClose_; }
  // 0 without the pointer, 1 under it; between the two while animating.
  double hoverAmount() const { return hover_; }
  bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }
  // The colours painted now.
  QColor backgroundColor() const;
  QColor iconColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void animateTo(double target);

  const char* icon_;
  std::function<void()> onPressed_;
  bool isClose_;
  double hover_ = 0.0;
  bool pressed_ = false;
  QVariantAnimation animation_;
};
