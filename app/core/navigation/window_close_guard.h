// What the title bar's close asks of the program before its window closes:
// the root widget provides it and may first ask the operator, who can keep
// the window open. The title bar finds it among its parents, so it need not
// know the root.
#pragma once

class QWidget;

class WindowCloseGuard {
 public:
  virtual ~WindowCloseGuard() = default;

  // Closes the window, or asks first and closes only when the operator agrees.
  virtual void requestWindowClose() = 0;

  // The guard that holds `widget` (or is it), or null.
  static WindowCloseGuard* of(const QWidget* widget);
};
