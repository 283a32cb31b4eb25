#include "app/shared/sheet_entry.h"

#include <QPainter>

#include "app/core/theme/app_theme.h"

SheetEntry::SheetEntry(QIcon icon, const QString& title, const QString& subtitle, QColor titleColor, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), subtitle_(subtitle), titleColor_(titleColor) {
  setText(title);
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setPixelSize(15);
  setFont(f);
}

QSize SheetEntry::sizeHint() const { return {320, subtitle_.isEmpty() ? 52 : 68}; }

void SheetEntry::paintEvent(QPaintEvent*) {
  const ColorScheme& c = AppTheme::of(this).colors;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (underMouse()) p.fillRect(rect(), AppTheme::withOpacity(c.onSurface, 0.06));
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const int iconSize = 24, pad = 24, gap = 32;
  const QRect iconBox(rtl ? width() - pad - iconSize : pad, (height() - iconSize) / 2, iconSize, iconSize);
  icon_.paint(&p, iconBox);
  const QRect textBox = rtl ? QRect(pad, 0, width() - 2 * pad - iconSize - gap, height())
                            : QRect(pad + iconSize + gap, 0, width() - 2 * pad - iconSize - gap, height());
  // The painter follows the widget's direction: "left" is the start of the line.
  const Qt::Alignment side = Qt::AlignVCenter | Qt::AlignLeft;
  p.setPen(titleColor_);
  p.setFont(font());
  if (subtitle_.isEmpty()) {
    p.drawText(textBox, side, text());
    return;
  }
  const int mid = height() / 2;
  p.drawText(textBox.adjusted(0, 0, 0, -(height() - mid)), Qt::AlignBottom | (side & Qt::AlignHorizontal_Mask),
             text());
  QFont small = font();
  small.setPixelSize(13);
  p.setFont(small);
  p.setPen(c.onSurfaceVariant);
  p.drawText(textBox.adjusted(0, mid + 2, 0, 0), Qt::AlignTop | (side & Qt::AlignHorizontal_Mask), subtitle_);
}
