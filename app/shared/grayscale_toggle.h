// The black-and-white switch of the effects panel: a label and a small switch.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class ToggleSwitch;

class GrayscaleToggle : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kSwitchScale = 0.8;

  // `label`: the Hebrew text shown (translated) beside the switch; "שחור לבן" when empty.
  GrayscaleToggle(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr, QString label = {});

  void setValue(bool value);
  bool value() const;
  ToggleSwitch* toggle() const { return switch_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QString labelSource_;
  QLabel* label_;
  ToggleSwitch* switch_;
};
