#pragma once
// Lines on the plain console, before the full screen opens and after it has closed:
// messages of the start-up, the usage text, the banner. Code page 850 inside, the
// terminal's UTF-8 outside; a PC attribute shows as an ANSI colour on a terminal and
// not at all in a file or pipe.
#include <cstdint>
#include <string_view>

namespace mardun {

void PlainWrite(std::string_view cp850, std::uint8_t attr = 0x07);
void PlainLine(std::string_view cp850, std::uint8_t attr = 0x07);
// Clears the terminal (nothing when standard output is not a terminal).
void PlainClear();

// Waits for one key on standard input in raw mode. Keys typed before are dropped.
// Without a terminal on standard input nobody can answer, and a script must never
// hang: then it returns at once.
void WaitForPlainKey();

}  // namespace mardun
