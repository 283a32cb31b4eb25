// Writes tilepress's diagnostic lines to standard error, one whole line per call.
#pragma once

#include <string_view>

namespace tilepress {

// Writes `line` and a line break in one call and flushes, so lines of
// different workers never mix within a line.
void logLine(std::string_view line);

}  // namespace tilepress
