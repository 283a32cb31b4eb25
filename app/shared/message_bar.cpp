#include "app/shared/message_bar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/core/theme/app_theme.h"
#include "app/shared/app_dialog.h"
#include "app/shared/soft_shadow.h"

namespace {

constexpr const char* kObjectName = "messageBar";
// A break the label may take inside a word; it shows nothing.
constexpr QChar kBreak(0x200B);

// The bar's soft shadow: 12 pixels of blur, 3 pixels down, black at 60 of 255.
SoftShadowStyle barShadow() { return {12, 3, QColor(0, 0, 0, 60), AppTheme::kMessageBarRadius}; }

// `text` with a break allowed between any two letters of each word wider
// than a line, so that the label wraps it where the line ends and every
// letter of a long file name shows. Shorter words wrap whole. A few pixels
// spare: laid out in the line, a word's runs (a name isolated inside a
// Hebrew sentence) take a little more than measured whole.
QString breakableWords(const QString& text, const QFontMetrics& metrics, int lineWidth) {
  static const QRegularExpression word(QStringLiteral("\\S+"));
  QString out;
  qsizetype done = 0;
  for (auto it = word.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    out += text.mid(done, match.capturedStart() - done);
    const QString w = match.captured();
    if (metrics.horizontalAdvance(w) <= lineWidth - 8) {
      out += w;
    } else {
      // Between letters, never inside one: a letter and its marks, or a surrogate pair, stay together.
      QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, w);
      qsizetype from = 0;
      for (qsizetype to = letters.toNextBoundary(); to > 0; to = letters.toNextBoundary()) {
        if (from > 0) out += kBreak;
        out += w.mid(from, to - from);
        from = to;
      }
    }
    done = match.capturedEnd();
  }
  return out + text.mid(done);
}

}  // namespace

QWidget* MessageBar::hostFor(QWidget* anchor) {
  // Inside the root component, so that the bar follows its theme and direction.
  for (QWidget* w = anchor; w; w = w->parentWidget()) {
    if (dynamic_cast<AppThemeProvider*>(w)) return w;
    if (w->isWindow()) return w;
  }
  return nullptr;
}

MessageBar* MessageBar::current(QWidget* anchor) {
  QWidget* host = hostFor(anchor);
  if (!host) return nullptr;
  // The bar may be shown in a modal dialog over the host for now.
  QList<QWidget*> places{host};
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != host) places << modal;
  for (QWidget* place : places) {
    for (auto* bar : place->findChildren<MessageBar*>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly)) {
      if (bar->home_ == host && !bar->property("closing").toBool()) return bar;
    }
  }
  return nullptr;
}

MessageBar* MessageBar::show(QWidget* anchor, const QString& text) { return show(anchor, text, Style{}); }

MessageBar* MessageBar::show(QWidget* anchor, const QString& text, const Style& style) {
  QWidget* host = hostFor(anchor);
  if (!host) return nullptr;
  MessageBar* bar = current(anchor);
  if (bar && style.queued && bar->isVisible()) {
    bar->queue_.append({text, style});
    return bar;
  }
  if (!bar) bar = new MessageBar(host, host);
  QList<std::pair<QString, Style>> kept;
  if (bar->isVisible() && bar->shown_.keep) kept.append({bar->text(), bar->shown_});
  for (const auto& waiting : bar->queue_)
    if (waiting.second.keep) kept.append(waiting);
  bar->queue_ = kept;
  bar->present(text, style);
  bar->followModal();
  return current(anchor);
}

MessageBar::MessageBar(QWidget* host, QWidget* home) : QWidget(host), home_(home) {
  setObjectName(QString::fromLatin1(kObjectName));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 14, 16, 14);
  label_ = new QLabel(this);
  label_->setWordWrap(true);
  row->addWidget(label_);

  shadow_ = new SoftShadow(host, barShadow());
  shadow_->hide();

  host->installEventFilter(this);
  if (home->window() != host) home->window()->installEventFilter(this);
}

void MessageBar::followModal() {
  if (!home_) return;
  QWidget* modal = QApplication::activeModalWidget();
  carryTo(modal && modal != home_->window() && !modal->isAncestorOf(home_) ? modal : home_.data());
}

void MessageBar::carryTo(QWidget* target) {
  if (parentWidget() == target || isHidden() || property("closing").toBool()) return;
  auto* carried = new MessageBar(target, home_);
  carried->queue_ = std::exchange(queue_, {});
  carried->present(text_, shown_);
  hideTimer_.stop();
  setProperty("closing", true);
  hide();
  makeRoom(0);
  deleteLater();
}

void MessageBar::handOver() {
  if (!home_ || parentWidget() == home_ || property("closing").toBool()) return;
  // Nothing is made or moved now: the dialog going, or the window itself,
  // may be in its destruction. The message is shown again on the next turn.
  hideTimer_.stop();
  setProperty("closing", true);
  makeRoom(0);
  deleteLater();
  QTimer::singleShot(0, home_.data(), [home = home_, text = text_, style = shown_, queue = queue_] {
    if (!home) return;
    // A message said since replaces this one, as it would have anyway.
    if (MessageBar* newer = current(home)) {
      if (style.keep) newer->queue_.append({text, style});
      for (const auto& waiting : queue)
        if (waiting.second.keep) newer->queue_.append(waiting);
      return;
    }
    if (MessageBar* bar = show(home, text, style)) bar->queue_ += queue;
  });
}

void MessageBar::present(const QString& text, const Style& style) {
  shown_ = style;
  const AppTheme& theme = AppTheme::of(parentWidget());
  background_ = style.background.value_or(theme.colors.inverseSurface);
  const TextStyle textStyle = theme.messageBarText();
  label_->setFont(textStyle.font());
  QPalette p = label_->palette();
  // The bar's text is made for its own colour; on another (a red or orange
  // notice) it takes black or white where it would not read.
  p.setColor(QPalette::WindowText, AppTheme::readableOn(background_, textStyle.color));
  label_->setPalette(p);
  text_ = text;
  place();
  QWidget::show();
  raise();
  hideTimer_.start(style.durationMs, [this] {
    if (!queue_.isEmpty()) {
      const auto [text, style] = queue_.takeFirst();
      present(text, style);
      return;
    }
    setProperty("closing", true);
    hide();
    makeRoom(0);
    deleteLater();
  });
  update();
}

void MessageBar::makeRoom(int room) {
  QWidget* dialog = parentWidget();
  if (!dialog || dialog == home_ || room == room_) return;
  const int margin = room - room_;
  room_ = room;
  // The dialog as it was before any room was made, then grown by `room`; one
  // that would then reach past its window's bottom rises, and one taller
  // than the window or at its largest keeps its height (its content gives way).
  const QRect area = AppDialog::hostArea(dialog);
  const int top = dialog->geometry().top() + lifted_;
  const int height = dialog->height() - grown_;
  const int wanted = std::min({height + room, std::max(height, area.height()), std::max(height, dialog->maximumHeight())});
  const int lift = std::clamp(top + wanted - 1 - area.bottom(), 0, std::max(0, top - area.top()));
  const int grow = wanted - height - grown_;
  const int rise = lift - lifted_;
  grown_ = wanted - height;
  lifted_ = lift;
  const auto apply = [](QWidget* dialog, int margin, int grow, int rise) {
    const QRect target = dialog->geometry().adjusted(0, -rise, 0, grow - rise);
    if (QLayout* layout = dialog->layout()) {
      QMargins margins = layout->contentsMargins();
      margins.setBottom(std::max(0, margins.bottom() + margin));
      layout->setContentsMargins(margins);
      layout->activate();  // its minimum size follows at once, or the dialog could not shrink
    }
    dialog->setGeometry(target);
  };
  if (room > 0) {
    apply(dialog, margin, grow, rise);
    // What the dialog took (its minimum and maximum size have the last word) is what is given back.
    grown_ = dialog->height() - height;
    lifted_ = top - dialog->geometry().top();
    return;
  }
  // Given back on the next turn: the dialog may be closing, or in its destruction, as the bar goes.
  QTimer::singleShot(0, dialog, [dialog = QPointer<QWidget>(dialog), margin, grow, rise, apply] {
    apply(dialog, margin, grow, rise);
  });
}

QString MessageBar::text() const { return text_; }

void MessageBar::place() {
  QWidget* host = parentWidget();
  const int width = std::min(AppTheme::kMessageBarWidth, host->width());
  const QMargins margins = layout()->contentsMargins();
  // The line runs in the interface's direction, not its first letter's:
  // "CSV נשמר: ..." is a right-to-left line in Hebrew.
  label_->setText(QChar(layoutDirection() == Qt::RightToLeft ? 0x200F : 0x200E) +
                  breakableWords(text_, QFontMetrics(label_->font()), width - margins.left() - margins.right()));
  const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
  // In a dialog, below its controls: the dialog grows to hold the bar.
  if (!property("closing").toBool()) makeRoom(height + kBottomMargin);
  setGeometry((host->width() - width) / 2, host->height() - height - kBottomMargin, width, height);
  if (shadow_) {
    shadow_->follow(geometry());
    shadow_->stackUnder(this);
  }
}

MessageBar::~MessageBar() { delete shadow_; }

void MessageBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shadow_) {
    shadow_->show();
    shadow_->stackUnder(this);
  }
}

void MessageBar::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (shadow_) shadow_->hide();
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  if (home_ && watched == home_->window()) {
    if (event->type() == QEvent::WindowBlocked) followModal();
    if (event->type() == QEvent::WindowUnblocked) handOver();
  }
  if (home_ && watched == parentWidget() && parentWidget() != home_) {
    if (event->type() == QEvent::WindowBlocked) followModal();  // a dialog over the dialog
    if (event->type() == QEvent::Hide) handOver();
  }
  return QWidget::eventFilter(watched, event);
}

void MessageBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), AppTheme::kMessageBarRadius, AppTheme::kMessageBarRadius);
  p.fillPath(shape, background_);
}
