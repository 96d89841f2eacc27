// The floor of the measurements: a bare ncurses program that does what Mardun's first
// frame and idle time need and nothing else. It fills the same 80 x 25 cells (a frame,
// a table of text in two colours, a bar), shows a clock, and then waits for a key with
// poll until the next second begins, redrawing only the clock. Any key ends it.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <ctime>

namespace {

void DrawClock() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min, parts.tm_sec);
    attrset(COLOR_PAIR(2));
    mvaddstr(0, 70, text);
}

void DrawScreen() {
    attrset(COLOR_PAIR(1));
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            const bool edge = r == 0 || r == 24 || c == 0 || c == 79;
            mvaddch(r, c, edge ? ACS_CKBOARD : static_cast<chtype>('a' + (r * 7 + c) % 26));
        }
    }
    attrset(COLOR_PAIR(2));
    mvaddstr(3, 1, "  WKN     Name                       Kurs   Vortag    Stueck      Wert");
    DrawClock();
}

// Milliseconds until the next full second.
int UntilNextSecond() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto next = floor<seconds>(now) + seconds(1);
    return static_cast<int>(duration_cast<milliseconds>(next - now).count()) + 2;
}

}  // namespace

int main() {
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    nonl();
    curs_set(0);
    start_color();
    use_default_colors();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    init_pair(2, COLOR_YELLOW, COLOR_BLUE);
    DrawScreen();
    refresh();
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int rc = poll(&p, 1, UntilNextSecond());
        if (rc > 0) break;  // a key, or the terminal went away
        DrawClock();
        refresh();
    }
    endwin();
    return 0;
}
