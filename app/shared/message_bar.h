// The short message bar at the bottom of the window, used by every screen.
//
//   MessageBar::show(this, loc::tr("..."));                        // neutral
//   MessageBar::show(this, text, {.background = QColor(0xFF4CAF50)});  // green
//
// It floats 320 pixels wide, centred near the bottom edge, and goes away after
// its duration. A new message replaces the one shown in that window, unless
// it is queued: then it waits until the messages before it were shown. While
// a modal dialog covers the window (a preview, a progress), the bar is shown
// in that dialog instead, so that it is never hidden behind it; it comes back
// when the dialog goes. The dialog grows at its bottom to hold the bar below
// its controls (its Cancel, its answers) for as long as the bar is there.
#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/core/services/clock.h"

class QLabel;
class SoftShadow;

class MessageBar : public QWidget {
  Q_OBJECT
 public:
  struct Style {
    // The theme's inverse surface when not given.
    std::optional<QColor> background;
    int durationMs = 4000;
    // Wait for the message shown now (and those queued before) instead of replacing it.
    bool queued = false;
    // A message that must be read: when a later one replaces it (or drops
    // it from the queue), it is shown again, whole, after that one.
    bool keep = false;
  };
  static constexpr int kBottomMargin = 10;

  // Shows `text` in the window that holds `anchor`; returns the bar.
  static MessageBar* show(QWidget* anchor, const QString& text);
  static MessageBar* show(QWidget* anchor, const QString& text, const Style& style);
  // The bar shown in the window that holds `anchor`, or null.
  static MessageBar* current(QWidget* anchor);

  // The message as given (the label adds a mark of the interface's direction).
  QString text() const;
  int queuedCount() const { return int(queue_.size()); }
  ~MessageBar() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  MessageBar(QWidget* host, QWidget* home);
  void present(const QString& text, const Style& style);
  void place();
  static QWidget* hostFor(QWidget* anchor);
  // Shows the bar in the modal dialog that covers its home window, or back
  // in its home when none does.
  void followModal();
  // Shows the message in `target` instead, by a new bar.
  void carryTo(QWidget* target);
  // Shows the message again at home (or in the dialog on top then) on the
  // next turn, leaving this bar to go with its dialog.
  void handOver();
  // Grows the dialog the bar is shown in (and its layout's bottom margin) so
  // that it has `room` pixels below its controls; 0 gives the room back.
  void makeRoom(int room);

  QPointer<QWidget> home_;  // the host it was shown for
  // What was added to the dialog it is shown in: to its layout's bottom
  // margin, to its height, and how far it was moved up to stay over its window.
  int room_ = 0;
  int grown_ = 0;
  int lifted_ = 0;

  QList<std::pair<QString, Style>> queue_;
  Style shown_;
  QString text_;
  QLabel* label_;
  QPointer<SoftShadow> shadow_;
  QColor background_;
  SingleShot hideTimer_;  // the end of the shown message
};
