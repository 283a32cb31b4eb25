// A one-line text that is cut with an ellipsis when it does not fit; while
// cut, its whole text shows as its tooltip (unless it was given one).
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class ElidedLabel : public QWidget {
  Q_OBJECT
 public:
  explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }
  // Colour of the text; invalid means the palette's window text.
  void setColor(const QColor& color);
  void setAlignment(Qt::Alignment alignment);
  // The text as it is drawn at the current width.
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString text_;
  QColor color_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};
