/*
 * Keeps two numbers: value_, which dragging changes, and given_, the last value the owner passed
 * in.
 */
#include "app/features/effects/ui/stroke_effect_slider.h"

#include <QVBoxLayout>

#include "app/features/effects/ui/effect_slider.h"

StrokeEffectSlider::StrokeEffectSlider(double value, std::function<void(double)> onChanged,
                                       std::function<void()> onChangeEnd, QWidget* parent)
    : QWidget(parent), given_(value), value_(value), onChanged_(std::move(onChanged)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  slider_ = new EffectSlider(
      EffectType::stroke, value_,
      [this](double v) {
        value_ = v;
        slider_->setValue(v);
        if (onChanged_) onChanged_(v);
      },
      std::move(onChangeEnd), this);
  column->addWidget(slider_);
}

void StrokeEffectSlider::setValue(double value) {
  // Compared with given_, not value_: after a drag from 0.2 to 0.6, setValue(0.2) changes nothing,
  // while setValue(0.3) replaces both.
  if (value == given_) return;
  given_ = value;
  value_ = value;
  slider_->setValue(value);
}
