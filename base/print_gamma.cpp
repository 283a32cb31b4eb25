#include "base/print_gamma.h"

#include <algorithm>
#include <cmath>

namespace base {

// NaN compares false: it is treated as no gamma.
bool printGammaApplies(double factor) { return std::fabs(factor - 1.0) > 0.001; }

PrintGammaTable printGammaTable(double factor) {
  if (!(factor >= 0.01)) factor = 0.01;
  if (factor > 10.0) factor = 10.0;
  const double exponent = 1.0 / factor;
  PrintGammaTable table{};
  for (int i = 0; i < 256; ++i) {
    const double value = std::min(255.0, 255.0 * std::pow(i / 255.0, exponent) + 0.5);
    table[i] = static_cast<uint8_t>(value);
  }
  return table;
}

}  // namespace base
