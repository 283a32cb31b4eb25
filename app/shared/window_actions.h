// What the home screen's title bar asks of its window: minimise, maximise or
// restore, close, and a move started by the window system. Behind an
// interface because offscreen windows never change state, so tests record the
// calls instead.
#pragma once

#include <QPointer>
#include <QWidget>

class WindowActions {
 public:
  virtual ~WindowActions() = default;
  virtual void minimize() = 0;
  virtual bool isMaximized() const = 0;
  virtual void maximize() = 0;
  virtual void restore() = 0;
  virtual void close() = 0;
  virtual void startSystemMove() = 0;
};

// The actions on the top-level window of `widget`; close goes through the
// WindowCloseGuard above `widget`, when there is one.
class WidgetWindowActions : public WindowActions {
 public:
  explicit WidgetWindowActions(QWidget* widget) : widget_(widget) {}

  void minimize() override;
  bool isMaximized() const override;
  void maximize() override;
  void restore() override;
  void close() override;
  void startSystemMove() override;

 private:
  QWidget* window() const { return widget_ ? widget_->window() : nullptr; }

  QPointer<QWidget> widget_;
};
