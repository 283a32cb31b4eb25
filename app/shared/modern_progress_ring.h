// The animated progress ring of the progress dialog, and the model that moves it.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>

// How the ring moves on each drawn frame: towards the progress (or creeping
// towards one third while there is none), never backwards, with frame gaps
// counted as at most 50 ms.
class ProgressRingModel {
 public:
  void setProgress(std::optional<double> progress) { progress_ = progress; }
  const std::optional<double>& progress() const { return progress_; }

  // One frame; `elapsed` is the time since the ticker started.
  void tick(std::chrono::microseconds elapsed);

  double displayed() const { return displayed_; }
  double target() const { return target_; }
  // Seconds of animation so far; turns the gradient.
  double clock() const { return clock_; }

 private:
  std::optional<double> progress_;
  std::chrono::microseconds lastElapsed_{0};
  double displayed_ = 0.0;
  double target_ = 0.0;
  double clock_ = 0.0;
};

class ModernProgressRing : public QWidget {
  Q_OBJECT
 public:
  // The ring's square; the widget is larger by the glow's margin on each side.
  static constexpr int kSize = 132;
  static constexpr int kGlowMargin = 16;

  explicit ModernProgressRing(std::optional<double> progress = std::nullopt, QWidget* parent = nullptr);

  void setProgress(std::optional<double> progress) { model_.setProgress(progress); }
  const ProgressRingModel& model() const { return model_; }
  QSize sizeHint() const override { return {kSize + 2 * kGlowMargin, kSize + 2 * kGlowMargin}; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void onFrame();

  ProgressRingModel model_;
  // A child, so that whoever looks for the timers running under a window finds it.
  QTimer frameTimer_{this};
  QElapsedTimer sinceStart_;
  double paintedDisplayed_ = -1;
  double paintedClock_ = -1;
};
