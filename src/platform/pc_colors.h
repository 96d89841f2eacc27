#pragma once
// The colours of the PC attribute byte on an ANSI terminal.
#include <array>

namespace mardun {

// PC colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 grey) to the ANSI colour number of the terminal (red and blue swapped, and so on).
// Bit 3 of a PC foreground is the bright half of the same colour.
inline constexpr std::array<short, 8> kPcToAnsiColor = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace mardun
