// A compact one-line slider for one effect (the home screen's status bar):
// a rounded bar 220 by 24 with the effect's name, the slider, a short value
// text and a tiny reset button while the value is not the default.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "app/features/effects/models/effect_type.h"

class ElidedLabel;
class QLabel;
class QToolButton;
class ValueSlider;

class MiniEffectSlider : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 220;
  static constexpr int kHeight = 24;

  MiniEffectSlider(EffectType effect, double value, std::function<void(double)> onChanged, QWidget* parent = nullptr);

  void setValue(double value);
  double value() const { return value_; }

  // 400 for exposure, 200 for contrast, 100 for sharpness; continuous otherwise.
  static std::optional<int> divisionsFor(EffectType effect);
  // "+12", "-12%", "0", ...: the short value text of the bar.
  static QString compactDisplayValue(EffectType effect, double value);

  ValueSlider* slider() const { return slider_; }
  QToolButton* resetButton() const { return reset_; }
  QLabel* valueLabel() const { return valueText_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();

  EffectType effect_;
  double value_;
  std::function<void(double)> onChanged_;
  ElidedLabel* name_;
  ValueSlider* slider_;
  QLabel* valueText_;
  QToolButton* reset_;
};
