// The ruler of degrees under a photo in edit mode: dragged sideways it turns
// the photo between -15° and 15°, with a snap to 0 near the middle; a double
// click asks to reset the angle.
//
// The scale moves under a fixed centre marker, 7 pixels per degree; moving
// the pointer to the right lowers the angle, so the tick under the pointer
// stays under it. The ruler only reports angles; its owner stores them and
// sets the new value back.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class StraightenRuler : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kPixelsPerDegree = 7.0;
  static constexpr double kMaxDegrees = 15.0;
  static constexpr double kSnapDegrees = 0.4;
  static constexpr int kHeight = 26;

  explicit StraightenRuler(QWidget* parent = nullptr);

  double value() const { return value_; }
  void setValue(double degrees);
  void setMarkerColor(const QColor& color);

  // Receives every new angle of a drag; receives nothing for a move of 0.
  std::function<void(double)> onChanged;
  std::function<void()> onReset;

  // The drag model: a press starts a drag at the current value, each
  // horizontal move of `dx` pixels goes on from the unsnapped angle, a release
  // ends it.
  void beginDrag();
  void handleMove(double dx);
  void endDrag();
  std::optional<double> dragValue() const { return dragValue_; }

  // The ticks a ruler of `width` shows at `value`: every whole degree in
  // -15..15 that falls within 2 pixels of the ruler, multiples of 5 major.
  struct Tick {
    int degree;
    double x;
    bool major;
  };
  static QList<Tick> ticks(double width, double value);
  // The numbers' font: `base` at 8 pixels.
  static QFont numberFont(QFont base);
  // Where a major tick's number is drawn in a ruler of `width`: centred on its
  // tick, or shifted in to lie whole inside the ruler a pixel clear of its ends
  // (a cut "-10" would read as "10" and would touch what stands beside the
  // ruler); none when the ruler is narrower than the number.
  static std::optional<QRectF> numberRect(double width, const Tick& tick, const QFont& font);
  // The ruler's picture for a width and angle.
  static void paintRuler(QPainter& painter, double width, double value, const QColor& markerColor);

  QSize sizeHint() const override { return {210, kHeight}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  double value_ = 0;
  QColor markerColor_;
  std::optional<double> dragValue_;
  double lastX_ = 0;
};
