// Where a painting puts the letters of its text: a paint device that records
// the runs of text drawn on it (their letters, place, width and direction),
// so a test can compare the order in which two painters show one text.
//
//   DrawnText drawn;
//   { QPainter p(&drawn); layout.draw(&p, {0, 0}); }
//   drawn.x(QChar('T'))   // centre x of the first drawn 'T'
#pragma once

#include <QList>
#include <QPaintDevice>
#include <QString>
#include <memory>
#include <optional>

namespace testutil {

// A text an operator types that mixes Hebrew, English and digits, and three
// of its letters (each found once in it) whose order from left to right tells
// the directions it may be laid out in apart. In a text of two lines the
// letters are all on its second line.
struct MixedText {
  QString text;
  QString markers;
};
const QList<MixedText>& mixedTexts();

}  // namespace testutil

class DrawnText : public QPaintDevice {
 public:
  struct Run {
    QString text;  // in logical order
    double left = 0;
    double width = 0;
    bool rightToLeft = false;
  };

  explicit DrawnText(QSize size = {4000, 4000});
  ~DrawnText() override;

  QPaintEngine* paintEngine() const override;
  const QList<Run>& runs() const;
  // The centre x (device units) of the first drawn `letter`, placed within its
  // run by its share of the run's letters; none when it was not drawn.
  std::optional<double> x(QChar letter) const;
  // `letters` as they lie from left to right.
  QString leftToRight(const QString& letters) const;

 protected:
  int metric(PaintDeviceMetric metric) const override;

 private:
  class Engine;
  QSize size_;
  std::unique_ptr<Engine> engine_;
};
