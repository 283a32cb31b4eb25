// The border-width slider of the effects panel: an EffectSlider for `stroke`
// that keeps its own value while dragged, so the thumb follows the pointer
// even when the owner does not set the new value; a new value from the owner
// replaces it.
#pragma once

#include <QWidget>
#include <functional>

class EffectSlider;

class StrokeEffectSlider : public QWidget {
  Q_OBJECT
 public:
  StrokeEffectSlider(double value, std::function<void(double)> onChanged, std::function<void()> onChangeEnd,
                     QWidget* parent = nullptr);

  // The owner's value; taken only when it differs from the owner's previous one.
  void setValue(double value);
  // The value shown now.
  double shownValue() const { return value_; }
  EffectSlider* effectSlider() const { return slider_; }

 private:
  double given_;
  double value_;
  std::function<void(double)> onChanged_;
  EffectSlider* slider_;
};
