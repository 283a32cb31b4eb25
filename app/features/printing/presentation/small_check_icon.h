// The small check-box icon that the print panel's switches show when too
// narrow for a check box and its text.
#pragma once

#include <QPainter>

#include "app/core/theme/app_theme.h"
#include "app/shared/app_icon.h"

inline void paintSmallCheckIcon(QWidget* widget, const QRect& where, bool checked) {
  QPainter p(widget);
  const QColor color = AppTheme::withOpacity(AppTheme::of(widget).colors.onSurface, 0.7);
  paintAppIcon(p, checked ? "check_box" : "check_box_outline_blank", where, color);
}
