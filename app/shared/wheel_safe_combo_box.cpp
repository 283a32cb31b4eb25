#include "app/shared/wheel_safe_combo_box.h"

#include <QWheelEvent>

WheelSafeComboBox::WheelSafeComboBox(QWidget* parent) : QComboBox(parent) {
  // A plain combo box takes the focus from a passing wheel, and with it the wheel.
  setFocusPolicy(Qt::StrongFocus);
}

void WheelSafeComboBox::wheelEvent(QWheelEvent* event) {
  if (!hasFocus()) {
    event->ignore();  // on to the panel that holds the box
    return;
  }
  QComboBox::wheelEvent(event);
}
