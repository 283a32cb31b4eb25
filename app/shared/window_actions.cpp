/*
 * Passes title-bar requests to the top-level window of a widget, looked up afresh on each call,
 * and does nothing once the widget is gone.
 */
#include "app/shared/window_actions.h"

#include <QWindow>

#include "app/core/navigation/window_close_guard.h"
#include "app/shared/unsaved_data_question.h"

void WidgetWindowActions::minimize() {
  if (QWidget* w = window()) w->showMinimized();
}

bool WidgetWindowActions::isMaximized() const {
  const QWidget* w = window();
  return w && w->isMaximized();
}

void WidgetWindowActions::maximize() {
  if (QWidget* w = window()) w->showMaximized();
}

void WidgetWindowActions::restore() {
  if (QWidget* w = window()) w->showNormal();
}

void WidgetWindowActions::close() {
  // The guard takes over the whole request, so the unsaved-data question is not asked here as
  // well.
  if (WindowCloseGuard* guard = WindowCloseGuard::of(widget_)) {
    guard->requestWindowClose();
    return;
  }
  QWidget* w = window();
  if (w && !UnsavedDataQuestion::askBeforeClosing(w)) w->close();
}

void WidgetWindowActions::startSystemMove() {
  QWidget* w = window();
  // The native window handle is null until the window has been created.
  if (QWindow* handle = w ? w->windowHandle() : nullptr) handle->startSystemMove();
}
