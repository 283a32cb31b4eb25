#include "app/shared/duplicate_controls.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolTip>

#include "app/core/localization/tr.h"
#include "app/core/theme/app_theme.h"
#include "app/shared/app_icon.h"
#include "app/shared/cached_painting.h"

namespace {

constexpr int kMargin = 4;   // inside the pill, before minus and after plus
constexpr int kSpacing = 2;  // between the parts
constexpr int kChipHeight = DuplicateControls::kFieldHeight + 2;
constexpr int kIconGap = 14;  // the robot mark beside a count from face detection

}  // namespace

DuplicateControls::DuplicateControls(const ImageItem& imageItem, std::function<void(int)> onCountChanged, int minCount,
                                     QWidget* parent)
    : QWidget(parent), item_(imageItem), onCountChanged_(std::move(onCountChanged)), minCount_(minCount) {
  setFixedHeight(kButtonSize + 4);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setMouseTracking(true);  // hover looks and the cursor of each part
}

DuplicateControls::~DuplicateControls() { qApp->removeEventFilter(this); }

// --- geometry ----------------------------------------------------------------------

QFont DuplicateControls::chipFont() const {
  QFont f = font();
  f.setPixelSize(14);
  f.setBold(true);
  return f;
}

// The count's chip, or the field in its place while typing.
int DuplicateControls::middleWidth() const {
  if (editing_) return kFieldWidth;
  const int text = QFontMetrics(chipFont()).horizontalAdvance(QString::number(item_.duplicateCount));
  return std::max(kFieldWidth, text + (item_.isAutoDetected ? 16 : 0) + 16);
}

QSize DuplicateControls::sizeHint() const {
  return {2 * kMargin + 2 * kButtonSize + 2 * kSpacing + middleWidth(), kButtonSize + 4};
}

QRect DuplicateControls::partRect(Part part) const {
  const int middle = middleWidth();
  const int left = std::max(0, (width() - sizeHint().width()) / 2) + kMargin;
  QRect r;
  switch (part) {
    case Part::None:
      return {};
    case Part::Minus:
      r = QRect(left, (height() - kButtonSize) / 2, kButtonSize, kButtonSize);
      break;
    case Part::Count: {
      const int h = editing_ ? kFieldHeight : kChipHeight;
      r = QRect(left + kButtonSize + kSpacing, (height() - h) / 2, middle, h);
      break;
    }
    case Part::Plus:
      r = QRect(left + kButtonSize + 2 * kSpacing + middle, (height() - kButtonSize) / 2, kButtonSize, kButtonSize);
      break;
  }
  return QStyle::visualRect(layoutDirection(), rect(), r);
}

DuplicateControls::Part DuplicateControls::partAt(QPoint pos) const {
  for (Part part : {Part::Minus, Part::Count, Part::Plus})
    if (partRect(part).contains(pos)) return part;
  return Part::None;
}

bool DuplicateControls::isPartEnabled(Part part) const {
  switch (part) {
    case Part::Minus:
      return item_.duplicateCount > minCount_;
    case Part::Plus:
      return item_.duplicateCount < kMaxCount;
    case Part::Count:
      return true;
    case Part::None:
      break;
  }
  return false;
}

// --- the count -------------------------------------------------------------------

QLineEdit* DuplicateControls::field() {
  if (field_) return field_;
  // Typed counts are rare: the field is made on first use, in the count's place.
  field_ = new QLineEdit(this);
  field_->setFixedSize(kFieldWidth, kFieldHeight);
  field_->setAlignment(Qt::AlignCenter);
  field_->setInputMethodHints(Qt::ImhDigitsOnly);
  field_->setStyleSheet(QStringLiteral("QLineEdit { padding: 0px; border-radius: 6px; }"));
  field_->setText(QString::number(item_.duplicateCount));
  field_->installEventFilter(this);
  // Only digits, the first two of them: every other character is dropped, also
  // from pasted text (so no length limit of the field's own, which would cut a
  // paste such as "a12" before its letters are dropped).
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
    QString digits;
    for (QChar c : text)
      if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    digits.truncate(2);
    if (digits != text) {
      const int cursor = std::min<int>(field_->cursorPosition(), digits.size());
      field_->setText(digits);
      field_->setCursorPosition(cursor);
    }
  });
  connect(field_, &QLineEdit::returnPressed, this, &DuplicateControls::endEditing);
  refresh();
  return field_;
}

void DuplicateControls::report(int count) {
  if (onCountChanged_) onCountChanged_(count);
}

void DuplicateControls::setImageItem(const ImageItem& imageItem) {
  const int previous = item_.duplicateCount;
  item_ = imageItem;
  // The operator's typing wins over a change from outside.
  if (field_ && item_.duplicateCount != previous && !editing_) field_->setText(QString::number(item_.duplicateCount));
  refresh();
}

void DuplicateControls::refresh() {
  updateGeometry();  // the chip is as wide as its count
  placeField();
}

void DuplicateControls::placeField() {
  if (field_) {
    field_->move(partRect(Part::Count).topLeft());
    field_->setVisible(editing_);
  }
  update();
}

void DuplicateControls::startEditing() {
  if (editing_) return;
  editing_ = true;
  field()->setText(QString::number(item_.duplicateCount));
  setHovered(Part::None);
  refresh();
  field_->selectAll();
  field_->setFocus(Qt::MouseFocusReason);
  // A click anywhere else ends the edit, also on widgets that take no focus.
  qApp->installEventFilter(this);
}

void DuplicateControls::endEditing() {
  if (!editing_) return;
  editing_ = false;
  qApp->removeEventFilter(this);
  bool ok = false;
  const int typed = field_->text().trimmed().toInt(&ok);
  const bool accepted = ok && typed >= minCount_ && typed <= kMaxCount;
  if (!accepted) field_->setText(QString::number(item_.duplicateCount));
  refresh();
  if (accepted) report(typed);  // also when it equals the current count
}

// --- events ----------------------------------------------------------------------

bool DuplicateControls::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::FocusOut) {
    endEditing();
  } else if (editing_ && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint inField = field_->mapFromGlobal(mouse->globalPosition().toPoint());
    if (!field_->rect().contains(inField)) endEditing();
  }
  return QWidget::eventFilter(watched, event);
}

bool DuplicateControls::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const Part part = partAt(help->pos());
    // Read in the current language each time, so a live switch needs nothing more.
    if (part == Part::Minus || part == Part::Plus) {
      QToolTip::showText(help->globalPos(), part == Part::Minus ? loc::tr("הפחת עותק") : loc::tr("הוסף עותק"), this,
                         partRect(part));
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void DuplicateControls::setHovered(Part part) {
  if (part == hovered_) return;
  update(partRect(hovered_));
  update(partRect(part));
  hovered_ = part;
  if (part == Part::Minus || part == Part::Plus) {
    setCursor(Qt::PointingHandCursor);
  } else if (part == Part::Count && !editing_) {
    setCursor(Qt::IBeamCursor);
  } else {
    unsetCursor();
  }
}

void DuplicateControls::mousePressEvent(QMouseEvent* event) {
  const Part part = partAt(event->position().toPoint());
  // Other buttons and the pill around the parts are the owner's.
  if (event->button() != Qt::LeftButton || part == Part::None) {
    event->ignore();
    return;
  }
  event->accept();
  if (part == Part::Count) {
    startEditing();
  } else if (isPartEnabled(part)) {
    pressed_ = part;
    update(partRect(part));
  }
}

void DuplicateControls::mouseMoveEvent(QMouseEvent* event) {
  setHovered(partAt(event->position().toPoint()));
  if (pressed_ != Part::None) update(partRect(pressed_));
  QWidget::mouseMoveEvent(event);
}

void DuplicateControls::mouseReleaseEvent(QMouseEvent* event) {
  if (pressed_ == Part::None || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const Part part = pressed_;
  pressed_ = Part::None;
  update(partRect(part));
  // As a button: the press counts when it is let go over the same part.
  if (partAt(event->position().toPoint()) != part || !isPartEnabled(part)) return;
  if (part == Part::Minus) report(item_.duplicateCount - 1);
  if (part == Part::Plus) report(item_.duplicateCount + 1);
}

void DuplicateControls::leaveEvent(QEvent* event) {
  setHovered(Part::None);
  QWidget::leaveEvent(event);
}

void DuplicateControls::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeField();
}

void DuplicateControls::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) refresh();
  if (event->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(event);
}

// --- painting --------------------------------------------------------------------

void DuplicateControls::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::of(this);
  const QColor fill = theme.colors.surfaceContainerHigh;
  const QColor line = AppTheme::withOpacity(theme.colors.outline, 0.25);
  QPainter painter(this);
  // The same pill under every photo: painted once per size and colours.
  const QString key = QStringLiteral("copies-pill:%1:%2").arg(fill.rgba()).arg(line.rgba());
  painter.drawPixmap(0, 0, cachedPainting(*this, key, [&](QPainter& p) {
                       p.setRenderHint(QPainter::Antialiasing);
                       QPainterPath pill;
                       const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
                       pill.addRoundedRect(r, r.height() / 2, r.height() / 2);
                       p.fillPath(pill, fill);
                       p.setPen(QPen(line, 1));
                       p.drawPath(pill);
                     }));
  paintStep(painter, Part::Minus);
  paintStep(painter, Part::Plus);
  if (!editing_) paintChip(painter);
}

// A step button: its icon, faded while it cannot step, on a tint while hovered or held.
void DuplicateControls::paintStep(QPainter& painter, Part part) {
  const AppTheme& theme = AppTheme::of(this);
  const int state = !isPartEnabled(part)                          ? 3
                    : pressed_ == part && hovered_ == part        ? 2
                    : hovered_ == part && pressed_ == Part::None ? 1
                                                                  : 0;
  const QColor tint = AppTheme::withOpacity(theme.colors.primary, state == 2 ? 0.16 : 0.08);
  const QColor color = state != 3 ? theme.colors.primary : AppTheme::withOpacity(theme.colors.onSurface, 0.38);
  const char* icon = part == Part::Minus ? "remove" : "add";
  // Every photo's stepper shows the same few looks: each is painted once and shared.
  const QString key =
      QStringLiteral("step:%1:%2:%3:%4").arg(QLatin1String(icon)).arg(state).arg(tint.rgba()).arg(color.rgba());
  const QRect r = partRect(part);
  painter.drawPixmap(r.topLeft(), cachedPainting(*this, r.size(), key, [&](QPainter& p) {
                       const QRectF box(QPointF(0, 0), QSizeF(r.size()));
                       p.setRenderHint(QPainter::Antialiasing);
                       if (state == 1 || state == 2) {
                         p.setPen(Qt::NoPen);
                         p.setBrush(tint);
                         p.drawEllipse(box.adjusted(2, 2, -2, -2));
                       }
                       const double inset = (kButtonSize - kIconSize) / 2.0;
                       paintAppIcon(p, icon, box.adjusted(inset, inset, -inset, -inset), color);
                     }));
}

// The count in bold on a light tint, with a robot mark for counts from face detection.
void DuplicateControls::paintChip(QPainter& painter) {
  const AppTheme& theme = AppTheme::of(this);
  const QRect chipRect = partRect(Part::Count);
  painter.save();
  painter.translate(chipRect.topLeft());
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath chip;
  chip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(chipRect.size())), 6, 6);
  painter.fillPath(chip, AppTheme::withOpacity(theme.colors.primary, 0.10));
  const QFont font = chipFont();
  painter.setFont(font);
  painter.setPen(theme.colors.onSurface);
  const QString text = QString::number(item_.duplicateCount);
  const int w = QFontMetrics(font).horizontalAdvance(text);
  const int total = w + (item_.isAutoDetected ? kIconGap : 0);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int start = (chipRect.width() - total) / 2;
  const int textX = rtl ? chipRect.width() - start - w : start;
  painter.drawText(QRect(textX, 0, w, chipRect.height()), Qt::AlignCenter, text);
  if (item_.isAutoDetected) {
    const int iconX = rtl ? textX - kIconGap : textX + w + 2;
    paintAppIcon(painter, "smart_toy", QRectF(iconX, (chipRect.height() - 12) / 2.0, 12, 12), theme.colors.primary);
  }
  painter.restore();
}
