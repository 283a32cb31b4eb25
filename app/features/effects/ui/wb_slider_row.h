// One gradient slider row: a label, a slider over a colour bar with a white
// thumb, the value text and a reset icon while the value is not neutral.
// The white-balance block, the panel's saturation row and the frame rows use it.
#pragma once

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;
class ValueSlider;

class WbSliderRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDivisions = 100;
  static constexpr int kSliderHeight = 28;
  static constexpr int kValueWidth = 44;
  static constexpr int kResetSlot = 24;

  struct Params {
    QString label;
    double value = 0;
    double min = -1;
    double max = 1;
    double neutral = 0;
    QList<QColor> colors;
    QString displayValue;
    std::function<void(double)> onChanged;
    double labelWidth = 34;
  };

  explicit WbSliderRow(Params params, QWidget* parent = nullptr);

  // New value and value text (label, range and colours stay).
  void setValue(double value, const QString& displayValue);
  void setLabel(const QString& label);
  double value() const { return params_.value; }

  ValueSlider* slider() const { return slider_; }
  QToolButton* resetButton() const { return reset_; }
  QLabel* valueLabel() const { return valueText_; }
  QLabel* label() const { return label_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void fitLabel();

  Params params_;
  QLabel* label_;
  ValueSlider* slider_;
  QLabel* valueText_;
  QToolButton* reset_;
};
