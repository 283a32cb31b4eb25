/*
 * Covers a window with a dimmed layer and a card that shows the chooser's state and a Cancel
 * button. An event filter on the application swallows input meant for the window's other widgets,
 * while a filter on the window keeps the layer at the window's size. Calls from outside change the
 * card's texts, and each change lays the card out again because its height follows them. Cancel
 * only emits a signal; the overlay neither hides nor deletes itself.
 */
#include "app/shared/chooser_overlay.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/localization/app_locale.h"
#include "app/core/localization/text_direction.h"
#include "app/core/localization/tr.h"
#include "app/core/theme/app_theme.h"

namespace {

// What a modal dialog keeps from the windows it blocks.
bool isInput(QEvent::Type type) {
  // Types not listed, such as paint, timer and mouse move events, go through, so the window keeps
  // redrawing under the layer.
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
      return true;
    default:
      return false;
  }
}

// The widget an input event's receiver belongs to: itself, or the widget
// that owns a shortcut or an action.
QWidget* widgetOf(QObject* object) {
  for (QObject* at = object; at; at = at->parent())
    if (auto* widget = qobject_cast<QWidget*>(at)) return widget;
  return nullptr;
}

// Where the card sits: the top of the room the chooser leaves free.
constexpr int kCardTop = 16;

}  // namespace

ChooserOverlay::ChooserOverlay(QWidget* window, const QString& title) : QWidget(window), window_(window) {
  setObjectName(QStringLiteral("chooserOverlay"));
  setLayoutDirection(AppLocale::direction());
  const AppTheme& theme = AppTheme::of(window);

  card_ = new QWidget(this);
  card_->setObjectName(QStringLiteral("chooserOverlayCard"));
  card_->setAutoFillBackground(true);
  QPalette cardColours = card_->palette();
  cardColours.setColor(QPalette::Window, theme.dialogBackground());
  cardColours.setColor(QPalette::WindowText, theme.colors.onSurface);
  card_->setPalette(cardColours);

  title_ = new QLabel(title, card_);
  title_->setFont(theme.text.titleMedium.font());
  title_->setWordWrap(true);
  folder_ = new QLabel(loc::tr("חלון הבחירה נפתח…"), card_);
  folder_->setObjectName(QStringLiteral("chooserOverlayFolder"));
  folder_->setWordWrap(true);
  // Folder names are shown as they are; a name holding "<b>" must not be read as markup.
  folder_->setTextFormat(Qt::PlainText);
  message_ = new QLabel(card_);
  message_->setObjectName(QStringLiteral("chooserOverlayMessage"));
  message_->setWordWrap(true);
  message_->setTextFormat(Qt::PlainText);
  QPalette warning = message_->palette();
  warning.setColor(QPalette::WindowText, theme.colors.error);
  message_->setPalette(warning);
  message_->hide();
  cancel_ = new QPushButton(loc::tr("ביטול"), card_);
  cancel_->setObjectName(QStringLiteral("chooserOverlayCancel"));
  cancel_->setProperty("variant", QStringLiteral("text"));
  connect(cancel_, &QPushButton::clicked, this, &ChooserOverlay::cancelled);

  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(10);
  column->addWidget(title_);
  column->addWidget(folder_);
  column->addWidget(message_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  column->addLayout(buttons);

  // The size is set before place(), which works out the card from the overlay's width and height.
  setGeometry(window->rect());
  place();
  window->installEventFilter(this);
  qApp->installEventFilter(this);
  show();
  raise();
  cancel_->setFocus(Qt::OtherFocusReason);
}

// The filter goes first, while the card and its children still exist; QWidget's destructor deletes
// them later.
ChooserOverlay::~ChooserOverlay() { qApp->removeEventFilter(this); }

void ChooserOverlay::showFolder(const QString& folder) {
  // Remembered so that tellNoAnswer() can name the folder; a new report also takes back an earlier
  // warning.
  shownFolder_ = folder;
  folder_->setText(loc::tr("התיקייה בחלון הבחירה: {0}", loc::isolatedPath(folder)));
  message_->hide();
  message_->clear();
  place();
}

void ChooserOverlay::tellNoAnswer() {
  message_->setText(shownFolder_.isEmpty()
                        ? loc::tr("חלון הבחירה אינו עונה כעת. אפשר לחכות או לבטל את הבחירה.")
                        : loc::tr("התיקייה {0} אינה עונה כעת. אפשר לחכות או לבטל את הבחירה.",
                                  loc::isolatedPath(shownFolder_)));
  message_->show();
  place();
}

QString ChooserOverlay::folderText() const { return folder_->text(); }

QString ChooserOverlay::messageText() const { return message_->isVisible() ? message_->text() : QString(); }

bool ChooserOverlay::isMine(QObject* object) const {
  QWidget* widget = widgetOf(object);
  // isAncestorOf() does not count the widget itself, hence the separate test.
  return widget && (widget == this || isAncestorOf(widget));
}

bool ChooserOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize) {
    setGeometry(window_->rect());
    raise();
    // Not swallowed: the window must still handle its own resize.
    return false;
  }
  if (!isVisible() || !isInput(event->type()) || isMine(watched)) return false;
  // The window's own widgets, and the shortcuts and actions it owns, hear
  // nothing while the chooser is up; other windows keep theirs.
  QWidget* widget = widgetOf(watched);
  // An event without a widget is let through unless it is a shortcut. Input reaches the native
  // QWindow object first and is passed on to widgets from there, so blocking it at that stage
  // would cut off Cancel as well. A child dialog is its own window() and is not blocked.
  return widget ? widget->window() == window_ : event->type() == QEvent::Shortcut;
}

void ChooserOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 90));
}

void ChooserOverlay::resizeEvent(QResizeEvent*) { place(); }

// The card is the overlay's width less 48, held between 200 and 520: 1280 gives 520, 400 gives
// 352. Its top is normally at 16; when the overlay is only a little higher than the card it is
// centred, so 200 against 180 gives 10, and a card too high for it starts at 0.
void ChooserOverlay::place() {
  const int width = std::min(520, std::max(200, this->width() - 48));
  card_->setFixedWidth(width);
  QLayout* column = card_->layout();
  // Wrapped labels need more height in a narrow card, so the height is asked for the width just
  // set.
  card_->setFixedHeight(column->hasHeightForWidth() ? column->heightForWidth(width) : column->sizeHint().height());
  // At the top: the chooser opens over the window's lower part, so the card
  // stays in sight even while the chooser does not answer.
  card_->move((this->width() - width) / 2, std::min(kCardTop, std::max(0, (height() - card_->height()) / 2)));
}

bool ChooserOverlay::focusNextPrevChild(bool) {
  // Tab stays on the overlay's one button.
  cancel_->setFocus(Qt::TabFocusReason);
  // True tells Qt the focus move is done, so it does not look for another widget.
  return true;
}
