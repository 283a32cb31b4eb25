// The progress card of a running photo import: a small card at the bottom
// centre of the home body (ring, "uploading pictures...", processed / total
// and a bar), letting every pointer event through. The widget covers the card
// and its shadow only: it is see-through, and each repaint of it repaints all
// that lies under it.
#pragma once

#include <QTimer>
#include <QWidget>
#include <optional>

class UploadProgressOverlay : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kEdgeMargin = 12;
  static constexpr int kMaxCardWidth = 280;

  // Placed over `parent`, following its size.
  explicit UploadProgressOverlay(QWidget* parent);

  void setCounts(int processed, int total);
  int processed() const { return processed_; }
  int total() const { return total_; }
  // processed / total within 0..1; none (an animation) while the total is below 1.
  std::optional<double> fraction() const;
  // The card's rectangle in the parent.
  QRect cardRect() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void place();
  QString countText() const;
  QFont textFont() const;

  int processed_ = 0;
  int total_ = 0;
  // Turns the indeterminate ring and bar.
  QTimer animation_;
  int phase_ = 0;
};
