/*
 * Builds the line and its break as one string, so one write carries both.
 */
#include "tilepress/diagnostics.h"

#include <cstdio>
#include <string>

namespace tilepress {

void logLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tilepress
