// One row of a sheet that rises from the bottom of the window: an icon at the
// start of the line, a title and an optional second line beside it, all from
// the leading edge of the widget's direction.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QString>

class SheetEntry : public QAbstractButton {
 public:
  SheetEntry(QIcon icon, const QString& title, const QString& subtitle, QColor titleColor, QWidget* parent);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QIcon icon_;
  QString subtitle_;
  QColor titleColor_;
};
