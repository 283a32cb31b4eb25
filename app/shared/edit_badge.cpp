/*
 * Draws a pill with an icon and a percentage, and keeps one child button at its trailing end.
 * setScale turns the number into text, the text decides the width in sizeHint, and the resulting
 * resize moves the button through resizeEvent. paintEvent and placeButton both read the layout
 * direction, so icon, text and button mirror together.
 */
#include "app/shared/edit_badge.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/core/localization/tr.h"
#include "app/core/theme/app_theme.h"
#include "app/shared/app_icon.h"

namespace {

constexpr int kIconSize = 14;
constexpr int kButtonSize = 22;
constexpr int kPadding = 8;
constexpr int kGap = 4;

QFont badgeFont() {
  QFont font;
  font.setPixelSize(11);
  font.setWeight(QFont::DemiBold);
  return font;
}

// A round button with the reset arrow, lighter while hovered.
class ResetButton : public QAbstractButton {
 public:
  explicit ResetButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(kButtonSize, kButtonSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, isDown() ? 70 : 40));
      p.drawEllipse(QRectF(rect()));
    }
    const QColor fg = AppTheme::of(this).colors.onPrimary;
    paintAppIcon(p, "restart_alt", QRectF(rect()).adjusted(4, 4, -4, -4), fg);
  }
};

}  // namespace

EditBadge::EditBadge(QWidget* parent) : QWidget(parent), reset_(new ResetButton(this)) {
  setFixedHeight(kHeight);
  connect(reset_, &QAbstractButton::clicked, this, [this] {
    if (onReset) onReset();
  });
  retranslate();
  setScale(1.0);
}

QString EditBadge::scaleText(double imageScale) {
  // Cuts the fraction instead of rounding: 1.239 gives 123.9 and shows as "123%".
  return QString::number(static_cast<long long>(std::trunc(imageScale * 100))) + QLatin1Char('%');
}

void EditBadge::setScale(double imageScale) {
  const QString text = scaleText(imageScale);
  // Compares the shown text, not the number: 1.231 and 1.238 both read "123%", so moving between
  // them costs no resize or repaint.
  if (text == text_) return;
  text_ = text;
  resize(sizeHint());
  updateGeometry();
  // Needed besides the resize: a new text of the same width leaves the size unchanged, yet must be
  // painted.
  update();
}

QSize EditBadge::sizeHint() const {
  const int textWidth = QFontMetrics(badgeFont()).horizontalAdvance(text_);
  // A 30 pixel text gives 8 + 14 + 4 + 30 + 4 + 22 + 2 = 84. The last 2 is the margin placeButton
  // leaves beside the button.
  return {kPadding + kIconSize + kGap + textWidth + kGap + kButtonSize + 2, kHeight};
}

void EditBadge::retranslate() { reset_->setToolTip(loc::tr("איפוס תמונה")); }

void EditBadge::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslate();
  // A change of direction does not change the size, so no resizeEvent would move the button.
  if (event->type() == QEvent::LayoutDirectionChange) placeButton();
  if (event->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(event);
}

void EditBadge::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeButton();
}

void EditBadge::placeButton() {
  // In reading order: the mark, the percentage, the button at the end.
  const int y = (kHeight - kButtonSize) / 2;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  reset_->move(rtl ? 2 : width() - kButtonSize - 2, y);
}

void EditBadge::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath pill;
  pill.addRoundedRect(QRectF(rect()), kHeight / 2.0, kHeight / 2.0);
  p.fillPath(pill, theme.colors.primary);

  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // At width 84 with a 30 pixel text, left to right puts the icon at 8 and the text at 26; right
  // to left puts them at 62 and 28, clear of the button at 2 to 24.
  const int iconX = rtl ? width() - kPadding - kIconSize : kPadding;
  paintAppIcon(p, "edit", QRectF(iconX, (kHeight - kIconSize) / 2.0, kIconSize, kIconSize), theme.colors.onPrimary);
  const QFont font = badgeFont();
  p.setFont(font);
  p.setPen(theme.colors.onPrimary);
  const int textWidth = QFontMetrics(font).horizontalAdvance(text_);
  const int textX = rtl ? iconX - kGap - textWidth : iconX + kIconSize + kGap;
  p.drawText(QRect(textX, 0, textWidth, kHeight), Qt::AlignCenter, text_);
}
