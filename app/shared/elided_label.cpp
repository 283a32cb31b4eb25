#include "app/shared/elided_label.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  updateGeometry();
  update();
}

void ElidedLabel::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

QString ElidedLabel::shownText() const {
  QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, width());
  const qsizetype ellipsis = shown.lastIndexOf(QChar(0x2026));
  if (shown == text_ || ellipsis < 0) return shown;
  // The cut text ends with the ellipsis: every isolate it opened (a name or a
  // size kept in its own direction) is closed after it, and no direction mark
  // of the cut-off part stays behind to open a new run.
  shown.truncate(ellipsis + 1);
  int open = 0;
  for (const QChar c : std::as_const(shown)) {
    if (c.unicode() >= 0x2066 && c.unicode() <= 0x2068) ++open;
    if (c.unicode() == 0x2069 && open > 0) --open;
  }
  return shown + QString(open, QChar(0x2069));
}

QSize ElidedLabel::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  return {fm.horizontalAdvance(text_) + 1, fm.height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {fontMetrics().horizontalAdvance(QStringLiteral("…")), fontMetrics().height()}; }

bool ElidedLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    if (shownText() == text_) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text_, this);
    }
    return true;
  }
  return QWidget::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(color_.isValid() ? color_ : palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                         QPalette::WindowText));
  // Left and right mean the edges, also for right-to-left text.
  p.drawText(rect(), static_cast<int>(alignment_ | Qt::AlignAbsolute) | Qt::TextSingleLine, shownText());
}

void ElidedLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(event);
}
