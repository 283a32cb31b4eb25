#include "app/shared/duplicate_controls.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>

#include "app/core/localization/tr.h"
#include "app/core/theme/app_theme.h"
#include "app/shared/app_icon.h"
#include "app/shared/cached_painting.h"

namespace {

// A square button with one icon, faded while disabled.
class StepButton : public QAbstractButton {
 public:
  StepButton(const char* icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
    setFixedSize(DuplicateControls::kButtonSize, DuplicateControls::kButtonSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  // Every photo's stepper shows the same few looks: each is painted once and shared.
  void paintEvent(QPaintEvent*) override {
    const AppTheme& theme = AppTheme::of(this);
    const int state = !isEnabled() ? 3 : isDown() ? 2 : underMouse() ? 1 : 0;
    const QColor tint = AppTheme::withOpacity(theme.colors.primary, state == 2 ? 0.16 : 0.08);
    const QColor color = state != 3 ? theme.colors.primary : AppTheme::withOpacity(theme.colors.onSurface, 0.38);
    const QString key =
        QStringLiteral("step:%1:%2:%3:%4").arg(QLatin1String(icon_)).arg(state).arg(tint.rgba()).arg(color.rgba());
    const QPixmap look = cachedPainting(*this, key, [&](QPainter& p) {
      p.setRenderHint(QPainter::Antialiasing);
      if (state == 1 || state == 2) {
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
      }
      const double inset = (DuplicateControls::kButtonSize - DuplicateControls::kIconSize) / 2.0;
      paintAppIcon(p, icon_, QRectF(rect()).adjusted(inset, inset, -inset, -inset), color);
    });
    QPainter(this).drawPixmap(0, 0, look);
  }

 private:
  const char* icon_;
};

// The count in bold on a light tint, with a robot mark for counts from face detection.
class CountChip : public QWidget {
 public:
  explicit CountChip(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::IBeamCursor);
    setFixedHeight(DuplicateControls::kFieldHeight + 2);
  }

  std::function<void()> onClicked;

  void set(int count, bool autoDetected) {
    count_ = count;
    autoDetected_ = autoDetected;
    setFixedWidth(std::max(DuplicateControls::kFieldWidth, textWidth() + (autoDetected_ ? 16 : 0) + 16));
    update();
  }
  int count() const { return count_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    if (onClicked) onClicked();
  }
  void paintEvent(QPaintEvent*) override {
    const AppTheme& theme = AppTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath chip;
    chip.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(chip, AppTheme::withOpacity(theme.colors.primary, 0.10));
    p.setFont(chipFont());
    p.setPen(theme.colors.onSurface);
    const QString text = QString::number(count_);
    const int w = textWidth();
    const int total = w + (autoDetected_ ? 14 : 0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int start = (width() - total) / 2;
    const int textX = rtl ? width() - start - w : start;
    p.drawText(QRect(textX, 0, w, height()), Qt::AlignCenter, text);
    if (autoDetected_) {
      const int iconX = rtl ? textX - 14 : textX + w + 2;
      paintAppIcon(p, "smart_toy", QRectF(iconX, (height() - 12) / 2.0, 12, 12), theme.colors.primary);
    }
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::FontChange) set(count_, autoDetected_);
    QWidget::changeEvent(event);
  }

 private:
  int textWidth() const { return QFontMetrics(chipFont()).horizontalAdvance(QString::number(count_)); }
  QFont chipFont() const {
    QFont f = font();
    f.setPixelSize(14);
    f.setBold(true);
    return f;
  }

  int count_ = 0;
  bool autoDetected_ = false;
};

}  // namespace

DuplicateControls::DuplicateControls(const ImageItem& imageItem, std::function<void(int)> onCountChanged, int minCount,
                                     QWidget* parent)
    : QWidget(parent),
      item_(imageItem),
      onCountChanged_(std::move(onCountChanged)),
      minCount_(minCount),
      minus_(new StepButton("remove", this)),
      plus_(new StepButton("add", this)),
      count_(new CountChip(this)) {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(4, 0, 4, 0);
  row_->setSpacing(2);
  // In reading order: minus, the count (or the field while typing), plus.
  row_->addWidget(minus_);
  row_->addWidget(count_, 0, Qt::AlignVCenter);
  row_->addWidget(plus_);
  setFixedHeight(kButtonSize + 4);

  static_cast<CountChip*>(count_)->onClicked = [this] { startEditing(); };
  connect(minus_, &QAbstractButton::clicked, this, [this] {
    if (item_.duplicateCount > minCount_) report(item_.duplicateCount - 1);
  });
  connect(plus_, &QAbstractButton::clicked, this, [this] {
    if (item_.duplicateCount < kMaxCount) report(item_.duplicateCount + 1);
  });
  retranslate();
  refresh();
}

QLineEdit* DuplicateControls::field() {
  if (field_) return field_;
  // Typed counts are rare: the field is made on first use, in its place between the count and plus.
  field_ = new QLineEdit(this);
  row_->insertWidget(2, field_, 0, Qt::AlignVCenter);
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
  field_->setVisible(editing_);
  return field_;
}

DuplicateControls::~DuplicateControls() { qApp->removeEventFilter(this); }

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
  minus_->setEnabled(item_.duplicateCount > minCount_);
  plus_->setEnabled(item_.duplicateCount < kMaxCount);
  static_cast<CountChip*>(count_)->set(item_.duplicateCount, item_.isAutoDetected);
  count_->setVisible(!editing_);
  if (field_) field_->setVisible(editing_);
}

void DuplicateControls::startEditing() {
  if (editing_) return;
  editing_ = true;
  field()->setText(QString::number(item_.duplicateCount));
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

void DuplicateControls::retranslate() {
  minus_->setToolTip(loc::tr("הפחת עותק"));
  plus_->setToolTip(loc::tr("הוסף עותק"));
}

void DuplicateControls::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  QWidget::changeEvent(event);
}

void DuplicateControls::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::of(this);
  const QColor fill = theme.colors.surfaceContainerHigh;
  const QColor line = AppTheme::withOpacity(theme.colors.outline, 0.25);
  // The same pill under every photo: painted once per size and colours.
  const QString key = QStringLiteral("copies-pill:%1:%2").arg(fill.rgba()).arg(line.rgba());
  const QPixmap look = cachedPainting(*this, key, [&](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    pill.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(pill, fill);
    p.setPen(QPen(line, 1));
    p.drawPath(pill);
  });
  QPainter(this).drawPixmap(0, 0, look);
}
