// The application's widget style: the platform's, with check boxes drawn in
// the palette's colours so that they show on a dark surface as on a light one.
#pragma once

#include <QProxyStyle>

class AppStyle : public QProxyStyle {
  Q_OBJECT
 public:
  using QProxyStyle::QProxyStyle;

  // Makes it the application's style unless it already is (under a style sheet too).
  static void install();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
