// The red of the enlargements page's remove and reset controls, shared by its pieces.
#pragma once

#include <QRgb>

namespace starred_page_look {

inline constexpr QRgb kRed = 0xFFE53935;

}  // namespace starred_page_look
