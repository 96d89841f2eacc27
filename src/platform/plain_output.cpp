#include "platform/plain_output.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "core/cp850.h"

namespace mardun {
namespace {

std::string AnsiOf(std::uint8_t attr) {
    if (attr == 0x07) return "\x1b[0m";
    // PC colour numbers run blue first, ANSI ones red first.
    static constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    std::string s = "\x1b[0;" + std::to_string((fg & 8 ? 90 : 30) + kAnsi[fg & 7]);
    if (bg != 0) s += ";" + std::to_string(40 + kAnsi[bg]);
    return s + "m";
}

void Put(std::string_view cp850, std::uint8_t attr, bool end_line) {
    const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    std::string out;
    if (terminal) out += AnsiOf(attr);
    out += ToUtf8(cp850);
    if (terminal) out += "\x1b[0m";  // nothing stays coloured after the program
    if (end_line) out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

void PlainWrite(std::string_view cp850, std::uint8_t attr) {
    Put(cp850, attr, false);
}
void PlainLine(std::string_view cp850, std::uint8_t attr) {
    Put(cp850, attr, true);
}

void PlainClear() {
    if (::isatty(STDOUT_FILENO) == 0) return;
    std::fputs("\x1b[H\x1b[2J", stdout);
    std::fflush(stdout);
}

}  // namespace mardun
