// A labelled slider for one effect: its name, the value text in a chip, a
// reset button while the value is not the effect's default, and the slider
// with the effect's range and steps. It shows the value it is given.
#pragma once

#include <QWidget>
#include <functional>

#include "app/features/effects/models/effect_type.h"

class ElidedLabel;
class QLabel;
class QToolButton;
class ValueSlider;

class EffectSlider : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGap = 4;

  EffectSlider(EffectType effect, double value, std::function<void(double)> onChanged,
               std::function<void()> onChangeEnd = {}, QWidget* parent = nullptr);

  EffectType effect() const { return effect_; }
  void setValue(double value);
  double value() const { return value_; }

  // True while the value is not the effect's default (a value that is no number counts).
  static bool differsFromDefault(EffectType effect, double value);

  ValueSlider* slider() const { return slider_; }
  QToolButton* resetButton() const { return reset_; }
  QLabel* valueChip() const { return chip_; }
  QLabel* infoIcon() const { return info_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void applyTheme();

  EffectType effect_;
  double value_;
  std::function<void(double)> onChanged_;
  std::function<void()> onChangeEnd_;
  ElidedLabel* name_;
  QLabel* info_ = nullptr;
  QLabel* chip_;
  QToolButton* reset_;
  ValueSlider* slider_;
};
