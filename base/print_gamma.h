// The print-time gamma table: one byte per channel value, applied to page pictures as they are printed.
#pragma once

#include <array>
#include <cstdint>

namespace base {

using PrintGammaTable = std::array<uint8_t, 256>;

// A factor within 0.001 of 1 changes nothing and is not applied at all.
bool printGammaApplies(double factor);

// Entry i is the output of a colour channel whose input is i. The factor is
// clamped to 0.01..10 (so 0 or below acts as 0.01); above 1 lightens the
// mid-tones, below 1 darkens them; 0 and 255 stay.
PrintGammaTable printGammaTable(double factor);

}  // namespace base
