/*
 * Builds each piece of text whole, converted from code page 850 and coloured only on a terminal,
 * and flushes it at once, so a message is out before the wait for a key blocks.
 */
#include "platform/plain_output.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/cp850.h"
#include "platform/pc_colors.h"

namespace mardun {
namespace {

// Attribute 0x1E splits into foreground 14 and background 1 and gives ESC[0;93;44m. Bit 7 is
// ignored, and background 0 keeps the terminal's own background.
std::string AnsiOf(std::uint8_t attr) {
    if (attr == 0x07) return "\x1b[0m";
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    std::string s = "\x1b[0;" + std::to_string((fg & 8 ? 90 : 30) + kPcToAnsiColor[fg & 7]);
    if (bg != 0) s += ";" + std::to_string(40 + kPcToAnsiColor[bg]);
    return s + "m";
}

void Put(std::string_view cp850, std::uint8_t attr, bool end_line) {
    const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    std::string out;
    if (terminal) out += AnsiOf(attr);
    out += ToUtf8(cp850);
    if (terminal) out += "\x1b[0m";  // nothing stays coloured after the program
    // After the colour reset, so that a background colour does not spill into the next line.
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

void WaitForPlainKey() {
    if (::isatty(STDIN_FILENO) == 0) return;
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    // Without ICANON a key arrives before Enter is pressed; VMIN 1 with VTIME 0 lets read block
    // until the first byte.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        ::tcflush(STDIN_FILENO, TCIFLUSH);
        char key = 0;
        // Only a read interrupted by a signal is repeated; end of input or another error ends the
        // wait like a key.
        while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
        }
        // A cursor or function key sends several bytes; the rest of it goes too.
        ::tcflush(STDIN_FILENO, TCIFLUSH);
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void PlainClear() {
    if (::isatty(STDOUT_FILENO) == 0) return;
    std::fputs("\x1b[H\x1b[2J", stdout);
    std::fflush(stdout);
}

}  // namespace mardun
