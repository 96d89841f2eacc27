#pragma once
// The colours of the PC attribute byte on an ANSI terminal.
#include <array>

namespace mardun {

// PC colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 grey) to the ANSI colour number of the terminal (red and blue swapped, and so on).
// Bit 3 of a PC foreground is the bright half of the same colour.
inline constexpr std::array<short, 8> kPcToAnsiColor = {0, 4, 2, 6, 1, 5, 3, 7};

// The sixteen PC colours on a terminal of 256 colours: the entries of xterm's colour cube
// and grey ramp nearest to the PC's own values (light grey #aaaaaa is #a8a8a8 there, dark
// grey #555555 is #585858, brown #aa5500 is #af5f00). The first sixteen entries of the
// palette are the terminal's own choice, and xterm's light grey #e5e5e5 under white text
// hides the selection bar.
inline constexpr std::array<short, 16> kPcTo256Color = {16,  19, 34, 37, 124, 127, 130, 248,
                                                        240, 63, 83, 87, 203, 207, 227, 231};

}  // namespace mardun
