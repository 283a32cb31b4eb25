// Puts a one-line text at the start of its line in the widget's direction
// (ElidedLabel aligns to physical sides).
#pragma once

#include "app/shared/elided_label.h"

inline void alignToLineStart(ElidedLabel* label) {
  label->setAlignment(Qt::AlignVCenter | (label->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
}
