/*
 * Climbs from a widget through its parents to the nearest one that is also a WindowCloseGuard.
 */
#include "app/core/navigation/window_close_guard.h"

#include <QWidget>

WindowCloseGuard* WindowCloseGuard::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* guard = dynamic_cast<WindowCloseGuard*>(const_cast<QWidget*>(w))) return guard;
  }
  return nullptr;
}
