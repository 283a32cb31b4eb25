// A drop-down for a scrolling panel: a wheel turned over it while it is
// closed and not focused scrolls the panel instead of changing its entry, so
// that scrolling past a setting never changes it. Once the operator has
// clicked or tabbed into it, the wheel steps through its entries as usual.
#pragma once

#include <QComboBox>

class WheelSafeComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit WheelSafeComboBox(QWidget* parent = nullptr);

 protected:
  void wheelEvent(QWheelEvent* event) override;
};
