// The program's name as the operator sees it (window title, about dialogs).
#pragma once

namespace appinfo {
inline constexpr const char* kTitle = "Stickora";
}
