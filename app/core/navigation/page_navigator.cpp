/*
 * Finds the nearest navigator by climbing from a widget, itself included, through its parents.
 */
#include "app/core/navigation/page_navigator.h"

#include <QWidget>

PageNavigator* PageNavigator::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    // PageNavigator does not derive from QWidget, so only a run-time cast can reach it.
    if (auto* navigator = dynamic_cast<PageNavigator*>(const_cast<QWidget*>(w))) return navigator;
  }
  return nullptr;
}
