// Keyboard control of the home screen's photo grid: the arrow keys and Space
// move the focused photo, digits set its copies, plus and minus step its
// exposure. It listens to the keys that reach the home screen.
#pragma once

#include <QObject>
#include <QRectF>
#include <functional>

class HomePageState;
class QKeyEvent;

class HomeKeyboardControl : public QObject {
  Q_OBJECT
 public:
  static constexpr double kExposureStep = 5;

  // Watches the keys that reach `state` (itself focused or through a child).
  explicit HomeKeyboardControl(HomePageState& state);

  // Runs the key's binding; false when the key, with exactly these modifiers,
  // has none. Keypad keys count as the main keyboard's.
  bool handleKey(int key, Qt::KeyboardModifiers modifiers);

  void setFocusedCopies(int count);
  void moveFocus(int step);
  void moveFocusVertical(int direction);
  void adjustFocusedExposure(double delta);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The key's action, or none when the key has no binding.
  std::function<void()> bindingFor(int key, Qt::KeyboardModifiers modifiers);

  HomePageState& state_;
};
