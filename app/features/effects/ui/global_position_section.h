// The all-photos section of the effects panel that moves the visible part of
// every photo of one orientation inside its magnet cell: target buttons, the
// position pad, arrow and centring buttons and a hint. It keeps one position
// per orientation for its life and writes photos 30 ms after the last change.
#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/core/services/clock.h"
#include "app/features/effects/ui/global_position.h"

class ImageManager;
class PositionPad;
class QLabel;
class QPushButton;
class QToolButton;

class GlobalPositionSection : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kApplyDelayMs = 30;
  static constexpr double kNudge = 0.08;

  // `onApplied` runs once after an apply that replaced at least one photo.
  GlobalPositionSection(ImageManager* images, std::function<void()> onApplied, QWidget* parent = nullptr);

  PosTarget target() const { return target_; }
  QPointF position(PosTarget target) const;

  // A tap on a target button; the current target does nothing, and no photo moves.
  void setPosTarget(PosTarget target);
  // Stores the clamped position of the current target and (re)starts the apply timer.
  void onGlobalPositionChanged(double x, double y);
  void nudgeGlobalPosition(double dx, double dy);
  void resetGlobalPosition();
  // Both orientations back to the centre without moving a photo; the target stays.
  void resetPositions();
  // Drops a pending apply.
  void cancelPending();
  bool isApplyPending() const { return timer_.isActive(); }
  // Writes the current target's position to the photos now.
  void applyGlobalPositionToAll();

  PositionPad* pad() const { return pad_; }
  QPushButton* portraitButton() const { return portrait_; }
  QPushButton* landscapeButton() const { return landscape_; }
  // Right, up, centre, down, left, as laid out.
  QList<QToolButton*> moveButtons() const { return moves_; }
  QLabel* hint() const { return hint_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void refreshTheme();

  QPointer<ImageManager> images_;
  std::function<void()> onApplied_;
  PosTarget target_ = PosTarget::portrait;
  QPointF portrait_xy_;
  QPointF landscape_xy_;
  SingleShot timer_;  // the pending apply

  QLabel* titleIcon_;
  QLabel* title_;
  QPushButton* portrait_;
  QPushButton* landscape_;
  PositionPad* pad_;
  QList<QToolButton*> moves_;
  QLabel* hint_;
};
