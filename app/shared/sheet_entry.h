// One row of a sheet that rises from the bottom of the window: an icon at the
// start of the line, a title and an optional second line beside it, all from
// the leading edge of the widget's direction.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QRect>
#include <QString>

class SheetEntry : public QAbstractButton {
 public:
  SheetEntry(QIcon icon, const QString& title, const QString& subtitle, QColor titleColor, QWidget* parent);
  QSize sizeHint() const override;

  // Where a line's icon and text lie in `box`, from its leading edge in
  // `direction`: the icon (none when `iconSize` is 0), `gap` pixels, then the
  // text to the far edge, drawn with `textSide` (absolute, whatever the
  // painter's own direction).
  struct Places {
    QRect icon;
    QRect text;
    Qt::Alignment textSide;
  };
  static Places placesIn(const QRect& box, Qt::LayoutDirection direction, int iconSize, int gap);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QIcon icon_;
  QString subtitle_;
  QColor titleColor_;
};
