// The stack of full-window pages: a screen opens a side page over itself and
// closes its own page through it. The root widget provides it; screens find it
// among their parents, so they need not know the root.
#pragma once

class QWidget;

class PageNavigator {
 public:
  virtual ~PageNavigator() = default;

  // Opens `page` above the current one; the navigator owns it from now on.
  virtual void push(QWidget* page) = 0;
  // Closes the top page; the first page stays.
  virtual void pop() = 0;
  virtual QWidget* currentPage() const = 0;
  virtual int pageCount() const = 0;

  // The navigator that holds `widget` (or is it), or null.
  static PageNavigator* of(const QWidget* widget);
};
