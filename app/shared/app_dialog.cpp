/*
 * Builds a frameless modal dialog that paints its own rounded background, with a title above a
 * scrolling body and an optional row of actions below. Size and place are worked out on show: the
 * host's area gives a cap, the height the content wants is held to it, and the result is centred
 * over the host. The background colour is read from the theme at each paint, while the title's
 * font and colour are set again on a palette change.
 */
#include "app/shared/app_dialog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/core/theme/app_theme.h"

AppDialog::AppDialog(const QString& title, const QList<QWidget*>& children, const QList<QWidget*>& actions,
                     QWidget* parent, double maxWidth, double maxHeightFactor)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      maxWidth_(maxWidth),
      maxHeightFactor_(maxHeightFactor) {
  // The rounded shape is painted; outside it the dialog is see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  setModal(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(16);

  title_ = new QLabel(title, this);
  title_->setObjectName(QStringLiteral("appDialogTitle"));
  title_->setWordWrap(true);
  // An empty title is hidden so that it takes no room; fitToWindow() then leaves out its height
  // and spacing too.
  title_->setVisible(!title.isEmpty());
  column->addWidget(title_);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("appDialogBody"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget(scroll_);
  content->setAutoFillBackground(false);
  auto* bodyColumn = new QVBoxLayout(content);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  for (QWidget* child : children) bodyColumn->addWidget(child);
  bodyColumn->addStretch(1);
  scroll_->setWidget(content);
  content->setAutoFillBackground(false);  // setWidget turns it on; the dialog paints the background
  column->addWidget(scroll_, 1);

  if (!actions.isEmpty()) {
    actionRow_ = new QWidget(this);
    actionRow_->setObjectName(QStringLiteral("appDialogActions"));
    auto* row = new QHBoxLayout(actionRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);  // the buttons sit at the end edge, in either direction
    for (QWidget* action : actions) row->addWidget(action);
    column->addWidget(actionRow_);
  }
  applyTheme();
}

void AppDialog::closeOnOutsideClick(QDialog* dialog) {
  // A popup closes (and so rejects) at any press outside it.
  dialog->setModal(false);
  // setWindowFlags() replaces the whole set, so the frameless flag is named again; it also hides a
  // widget already on screen.
  dialog->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
}

// A 1280 x 800 window with 480 and 0.8 gives 480 x 640. In a window 250 high the floor of 240
// gives way to the margins, leaving 202. A window smaller than its margins gives 0, not a negative
// size.
QSize AppDialog::maxSizeFor(QSize windowSize, double maxWidth, double maxHeightFactor) {
  const double h = windowSize.height();
  const double height = std::min({std::max(240.0, maxHeightFactor * h), h, h - 2.0 * kWindowMargin});
  const double width = std::min(maxWidth, windowSize.width() - 2.0 * kWindowMargin);
  return {std::max(0, static_cast<int>(std::floor(width))), std::max(0, static_cast<int>(std::floor(height)))};
}

// A parent deep inside a window stands for that whole window. With no parent, or an empty window
// geometry, the screen's available area serves, and a fixed rectangle if there is no screen.
QRect AppDialog::hostArea(const QWidget* dialog) {
  const QWidget* host = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
  QRect area = host ? host->geometry() : QRect();
  if (area.isEmpty()) {
    const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  }
  return area;
}

void AppDialog::fitToWindow() {
  const QRect area = hostArea(this);
  const QSize cap = maxSizeFor(area.size(), maxWidth_, maxHeightFactor_);
  setMaximumSize(cap);
  // As high as the content wants, up to the cap; the body scrolls beyond it.
  const int inner = cap.width() - 2 * kPadding;
  const int spacing = layout()->spacing();
  // With a title 24 high, actions 40 and content 200, this comes to 48 + 24 + 16 + 40 + 16 + 200 =
  // 344.
  int wanted = 2 * kPadding;
  if (title_->isVisibleTo(this)) wanted += title_->heightForWidth(inner) + spacing;
  if (actionRow_) wanted += actionRow_->sizeHint().height() + spacing;
  const QWidget* content = scroll_->widget();
  wanted += content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
  resize(cap.width(), std::min(cap.height(), wanted));
  // resize() also respects the minimum size, so the real size is read back for centring.
  QRect frame(QPoint(), size());
  frame.moveCenter(area.center());
  move(frame.topLeft());
}

void AppDialog::showEvent(QShowEvent* event) {
  // Placed before the base call: QDialog positions by itself only a dialog that has not been
  // moved.
  fitToWindow();
  QDialog::showEvent(event);
}

void AppDialog::changeEvent(QEvent* event) {
  // applyTheme() changes the title's palette, not the dialog's, so it does not raise this event
  // again.
  if (event->type() == QEvent::PaletteChange) applyTheme();
  QDialog::changeEvent(event);
}

void AppDialog::applyTheme() {
  const AppTheme& theme = AppTheme::of(this);
  title_->setFont(theme.text.titleMedium.font());
  QPalette p = title_->palette();
  p.setColor(QPalette::WindowText, theme.text.titleMedium.color);
  title_->setPalette(p);
  update();
}

void AppDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), AppTheme::kDialogRadius, AppTheme::kDialogRadius);
  p.fillPath(shape, AppTheme::of(this).dialogBackground());
}
