// An on/off switch drawn in the theme's colours. It shows the value it is
// given; a click reports the opposite value and leaves the showing to the owner.
#pragma once

#include <QWidget>
#include <functional>

class ToggleSwitch : public QWidget {
  Q_OBJECT
 public:
  // The full-size switch; `scale` shrinks it (0.8 in the effects panel).
  static constexpr int kWidth = 52;
  static constexpr int kHeight = 32;

  explicit ToggleSwitch(double scale = 1.0, QWidget* parent = nullptr);

  void setChecked(bool checked);
  bool isChecked() const { return checked_; }

  // Called with the new flag when the switch is clicked.
  std::function<void(bool)> onToggled;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  double scale_;
  bool checked_ = false;
};
