// The icon size and grey that the designer page's bars, tabs and banner share.
#pragma once

#include <QRgb>

namespace designerpage {

constexpr int kIconSize = 22;
constexpr QRgb kGrey = 0xFF757575;

}  // namespace designerpage
