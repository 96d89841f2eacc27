#include "platform/terminal_console.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/pc_colors.h"
#include "platform/sound.h"

// term.h last: it defines macros named after terminfo capabilities.
#include <ncursesw/term.h>

namespace mardun {
namespace {

// ncurses numbers its colours the ANSI way, so the one table serves it too.
static_assert(kPcToAnsiColor[1] == COLOR_BLUE && kPcToAnsiColor[4] == COLOR_RED &&
              kPcToAnsiColor[6] == COLOR_YELLOW && kPcToAnsiColor[3] == COLOR_CYAN);

// Gives xterm's modes metaSendsEscape (1036) and altSendsEscape (1039) back the values
// they had before the full screen set them.
constexpr const char* kAltModesRestore = "\x1b[?1036;1039r";

// How the terminal is told the cursor shape.
enum class CursorStyleKind { kNone, kDecscusr, kLinuxConsole };

enum class CursorLook { kUnknown, kHidden, kUnderline, kBlock };

// Everything a signal handler needs to give the terminal back without ncurses,
// which is not safe to call there: the bytes that leave the full screen and the
// terminal modes from before the start.
struct EmergencyRestore {
    std::atomic<bool> armed{false};
    int out_fd = -1;
    int in_fd = -1;
    char reset[256] = {};
    std::size_t reset_len = 0;
    termios saved{};
    bool have_saved = false;
};

EmergencyRestore g_emergency;
std::atomic<bool> g_resized{false};

constexpr int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                   SIGBUS, SIGFPE,  SIGILL, SIGABRT};
struct sigaction g_old_actions[std::size(kRestoreSignals)];
struct sigaction g_old_winch;

void RestoreTerminalFromSignal() {
    if (!g_emergency.armed.exchange(false)) return;
    WriteAll(g_emergency.out_fd, g_emergency.reset, g_emergency.reset_len);
    if (g_emergency.have_saved) ::tcsetattr(g_emergency.in_fd, TCSANOW, &g_emergency.saved);
}

std::atomic<bool> g_defer_quit{false};
std::atomic<int> g_quit_signal{0};

// The key wait sleeps in poll with no timeout: a resize or a noted quit signal reaches
// it as a byte in this pipe, which poll watches beside the terminal. A flag alone would
// be seen only at the next key, and a signal between the test of the flag and the
// poll would be missed; the byte stays in the pipe until the wait drains it.
std::atomic<int> g_wake_read{-1};
std::atomic<int> g_wake_write{-1};

void OpenWakePipe() {
    if (g_wake_read >= 0) return;
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;  // then only keys wake the wait
    g_wake_write = fds[1];
    g_wake_read = fds[0];
}

// Safe in a signal handler: one write, errno kept. A full pipe already holds a wake-up.
void WakeKeyWait() {
    const int fd = g_wake_write;
    if (fd < 0) return;
    const int saved_errno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    errno = saved_errno;
}

void DrainWakePipe() {
    const int fd = g_wake_read;
    if (fd < 0) return;
    char buf[64];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
}

void OnFatalSignal(int sig) {
    const int saved_errno = errno;
    if (g_defer_quit && (sig == SIGHUP || sig == SIGTERM || sig == SIGINT)) {
        // The main thread ends the run; a save here could meet one half done.
        int none = 0;
        g_quit_signal.compare_exchange_strong(none, sig);
        WakeKeyWait();
        errno = saved_errno;
        return;
    }
    RestoreTerminalFromSignal();
    // Back to whatever handled the signal before, and once more: the program ends
    // (or crashes) the way it would have without us.
    for (std::size_t i = 0; i < std::size(kRestoreSignals); ++i) {
        if (kRestoreSignals[i] == sig) ::sigaction(sig, &g_old_actions[i], nullptr);
    }
    errno = saved_errno;
    ::raise(sig);
}

void OnResize(int /*sig*/) {
    g_resized = true;
    WakeKeyWait();
}

void InstallSignalHandlers() {
    OpenWakePipe();
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    for (std::size_t i = 0; i < std::size(kRestoreSignals); ++i) {
        ::sigaction(kRestoreSignals[i], &sa, &g_old_actions[i]);
    }
    struct sigaction winch {};
    winch.sa_handler = OnResize;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = 0;  // no SA_RESTART: a waiting poll returns and repaints
    ::sigaction(SIGWINCH, &winch, &g_old_winch);
}

void RemoveSignalHandlers() {
    for (std::size_t i = 0; i < std::size(kRestoreSignals); ++i) {
        ::sigaction(kRestoreSignals[i], &g_old_actions[i], nullptr);
    }
    ::sigaction(SIGWINCH, &g_old_winch, nullptr);
}

// The terminal's characters must be UTF-8 for the code page cells to show; the
// C locale would print only ASCII.
void EnsureUtf8Locale() {
    auto utf8 = [] {
        const char* cs = nl_langinfo(CODESET);
        return cs != nullptr && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
    };
    std::setlocale(LC_CTYPE, "");
    if (!utf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string Capability(const char* name) {
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return s;
}

bool LooksLikeXterm(const std::string& term) {
    static const char* const kFamilies[] = {"xterm", "tmux",      "screen", "rxvt",    "foot",
                                            "kitty", "alacritty", "vte",    "gnome",   "konsole",
                                            "st-",   "wezterm",   "iterm",  "contour", "mintty"};
    for (const char* f : kFamilies) {
        if (term.rfind(f, 0) == 0) return true;
    }
    return false;
}

class TerminalConsole;
std::atomic<TerminalConsole*> g_bell_console{nullptr};
void CursesBell();

class TerminalConsole : public Console {
  public:
    TerminalConsole(int cols, int rows, TerminalOptions options)
        : Console(cols, rows), options_(std::move(options)) {
        if (options_.term.empty()) {
            const char* env = std::getenv("TERM");
            term_name_ = env != nullptr ? env : "";
        } else {
            term_name_ = options_.term;
        }
        // Here and not at the first flush: that may come from the clock thread, and the
        // locale must not change under the feet of a thread that formats text.
        EnsureUtf8Locale();
    }

    ~TerminalConsole() override {
        Restore();
        std::lock_guard lock(Mutex());
        if (screen_ != nullptr) delscreen(screen_);
        if (out_file_ != nullptr) std::fclose(out_file_);
        if (in_file_ != nullptr) std::fclose(in_file_);
    }

    void Suspend() override {
        std::lock_guard lock(Mutex());
        if (!started_ || suspended_ || restored_) return;
        LeaveFullScreenLocked();
        suspended_ = true;
    }

    void Restore() override {
        std::lock_guard lock(Mutex());
        if (restored_) return;
        restored_ = true;
        if (!started_) return;
        if (!suspended_) LeaveFullScreenLocked();
        g_emergency.armed = false;
        if (options_.install_signal_handlers) RemoveSignalHandlers();
        TerminalConsole* self = this;
        if (g_bell_console.compare_exchange_strong(self, nullptr)) SetBellFunction(nullptr);
    }

    // Rings the bell through ncurses, which owns the output while it runs.
    void BellLocked() {
        if (started_ && !suspended_ && !restored_) beep();
    }

  protected:
    void Present(bool whole) override {
        if (restored_ || broken_) return;
        if (!started_ && !StartLocked()) return;
        if (suspended_) {
            suspended_ = false;
            whole = true;
            look_ = CursorLook::kUnknown;
            EnterKeyModesLocked();
        }
        if (g_resized.exchange(false)) {
            FitToTerminalLocked();
            whole = true;
        }
        if (TooSmallLocked()) {
            // Part of the screen would be cut off, the totals or a dialog's buttons with
            // it: one line says so until the terminal is large enough again, and then
            // everything is drawn whole from the cells, which kept every change.
            ShowTooSmallLocked();
            return;
        }
        if (whole) {
            clearok(curscr, TRUE);
            std::fill(shown_.begin(), shown_.end(), kUnknownCell);
        }
        const std::vector<Cell>& cells = CellsLocked();
        for (int r = 0; r < vis_rows_; ++r) {
            for (int c = 0; c < vis_cols_; ++c) {
                const std::size_t i = static_cast<std::size_t>(r * ColsLocked() + c);
                if (cells[i] == shown_[i]) continue;
                DrawCellLocked(r, c, cells[i]);
                shown_[i] = cells[i];
            }
        }
        const CursorShape shape = ShapeLocked();
        const int row = CursorRowLocked() - 1;
        const int col = CursorColLocked() - 1;
        const bool on_screen = row < vis_rows_ && col < vis_cols_;
        CursorLook look = CursorLook::kHidden;
        if (shape.visible && on_screen) {
            look = shape.last - shape.first >= 4 ? CursorLook::kBlock : CursorLook::kUnderline;
        }
        if (on_screen) wmove(stdscr, row, col);
        if ((look == CursorLook::kHidden) != (look_ == CursorLook::kHidden) ||
            look_ == CursorLook::kUnknown) {
            curs_set(look == CursorLook::kHidden ? 0 : 1);
        }
        wnoutrefresh(stdscr);
        doupdate();
        if (look != look_) {
            if (look != CursorLook::kHidden) WriteRawLocked(CursorStyleSequence(look));
            look_ = look;
        }
    }

    bool KeyWaiting() override {
        if (restored_) return false;
        if (g_resized) Flush();
        FollowTerminalSize();
        if (Pump(0) < 0) throw NoKeyboardError();  // the terminal is gone: nothing will come
        if (!decoder_.HasKey() && decoder_.Pending()) {
            Pump(options_.esc_delay_ms);
            if (!decoder_.HasKey()) decoder_.Flush();
        }
        return decoder_.HasKey();
    }

    Key NextKey() override {
        for (;;) {
            if (decoder_.HasKey()) return decoder_.Next();
            if (restored_) throw NoKeyboardError();
            // Before the wait: a wake-up drained by KeyWaiting left its flag behind.
            if (const int sig = PendingQuitSignal(); sig != 0) throw QuitRequest{sig};
            if (g_resized) Flush();
            FollowTerminalSize();
            // No timeout unless an escape sequence is half read: the wait ends with a
            // key, a resize or a quit signal, so an idle program does not wake at all.
            const int timeout = decoder_.Pending() ? options_.esc_delay_ms : -1;
            bool woken = false;
            const int got = Pump(timeout, &woken);
            if (got < 0) throw NoKeyboardError();  // the terminal is gone
            if (got == 0 && !woken && decoder_.Pending()) decoder_.Flush();
            // A quit or a resize is seen at the top of the loop: a resize repaints
            // now, not at the next key.
        }
    }

  private:
    static constexpr Cell kUnknownCell{0, 0, static_cast<Glyphs>(0xFF)};

    bool StartLocked() {
        if (::isatty(options_.in_fd) && ::tcgetattr(options_.in_fd, &g_emergency.saved) == 0) {
            g_emergency.have_saved = true;
        }
        if (options_.install_signal_handlers) InstallSignalHandlers();
        const int out = ::dup(options_.out_fd);
        const int in = ::dup(options_.in_fd);
        out_file_ = out >= 0 ? ::fdopen(out, "w") : nullptr;
        in_file_ = in >= 0 ? ::fdopen(in, "r") : nullptr;
        if (out_file_ != nullptr && in_file_ != nullptr) {
            screen_ =
                newterm(term_name_.empty() ? nullptr : term_name_.c_str(), out_file_, in_file_);
        }
        if (screen_ == nullptr) {
            broken_ = true;
            if (options_.install_signal_handlers) RemoveSignalHandlers();
            return false;
        }
        set_term(screen_);
        raw();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, FALSE);
        leaveok(stdscr, FALSE);
        scrollok(stdscr, FALSE);
        // NO_COLOR (set and not empty) asks every program for plain black and white.
        const char* no_color = std::getenv("NO_COLOR");
        if (no_color != nullptr && *no_color != '\0') {
            colors_ = 0;
        } else if (has_colors()) {
            start_color();
            use_default_colors();  // pair 0 stays the terminal's own: shorter resets
            colors_ = COLORS >= 256 ? 256 : COLORS >= 16 ? 16 : 8;
        } else {
            colors_ = 0;
        }
        if (term_name_.rfind("linux", 0) == 0) {
            style_kind_ = CursorStyleKind::kLinuxConsole;
        } else if (!Capability("Ss").empty() || LooksLikeXterm(term_name_)) {
            style_kind_ = CursorStyleKind::kDecscusr;
        }
        shown_.assign(CellsLocked().size(), kUnknownCell);
        FitToTerminalLocked();
        g_resized = false;
        PrepareEmergencyLocked();
        EnterKeyModesLocked();
        started_ = true;
        g_bell_console = this;
        SetBellFunction(CursesBell);
        if (options_.install_signal_handlers) {
            static std::once_flag once;
            std::call_once(once, [] { std::atexit([] { RestoreConsole(); }); });
        }
        return true;
    }

    // The terminal's size now, and the part of the screen that it can show: all of
    // it, or the upper left part of a terminal larger or smaller than the cells until
    // the screen is laid out for it.
    void FitToTerminalLocked() {
        winsize ws{};
        if (::ioctl(options_.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            term_rows_ = ws.ws_row;
            term_cols_ = ws.ws_col;
        } else {
            term_rows_ = RowsLocked();
            term_cols_ = ColsLocked();
        }
        VisibleAreaLocked();
    }

    void VisibleAreaLocked() {
        vis_rows_ = std::min(term_rows_, RowsLocked());
        vis_cols_ = std::min(term_cols_, ColsLocked());
        if (started_ || screen_ != nullptr) resizeterm(vis_rows_, vis_cols_);
    }

    // The cells took the size the terminal has: everything is sent again.
    void ResizedLocked() override {
        shown_.assign(CellsLocked().size(), kUnknownCell);
        if (screen_ == nullptr) return;
        VisibleAreaLocked();
        clearok(curscr, TRUE);
    }

    // With a layout for every size, only a terminal below its smallest is too small;
    // without one, any terminal smaller than the cells.
    bool TooSmallLocked() const {
        if (CurrentResizeHandler() != nullptr) {
            return term_cols_ < ResizeMinCols() || term_rows_ < ResizeMinRows();
        }
        return vis_rows_ < RowsLocked() || vis_cols_ < ColsLocked();
    }

    // On the main thread, in the key wait: a terminal of a new size that the screen's
    // layout can fill gets the screen laid out anew for it, and shown.
    void FollowTerminalSize() {
        const ResizeHandler handler = CurrentResizeHandler();
        if (handler == nullptr) return;
        int cols = 0;
        int rows = 0;
        {
            std::lock_guard lock(Mutex());
            if (!started_ || suspended_ || restored_ || broken_) return;
            // The cells go up to 255 a side; a larger terminal shows them in its corner.
            cols = std::min(term_cols_, 255);
            rows = std::min(term_rows_, 255);
            if (cols == ColsLocked() && rows == RowsLocked()) return;
            if (cols < ResizeMinCols() || rows < ResizeMinRows()) return;
        }
        handler(cols, rows);
        Flush();
    }

    void ShowTooSmallLocked() {
        static constexpr char kText[] = "Fenster zu klein";
        const int len = static_cast<int>(sizeof kText - 1);
        werase(stdscr);
        mvwaddnstr(stdscr, std::max(0, (vis_rows_ - 1) / 2), std::max(0, (vis_cols_ - len) / 2),
                   kText, std::min(len, vis_cols_));
        curs_set(0);
        look_ = CursorLook::kUnknown;
        wnoutrefresh(stdscr);
        doupdate();
        std::fill(shown_.begin(), shown_.end(), kUnknownCell);
    }

    void PrepareEmergencyLocked() {
        std::string reset = CursorStyleSequence(CursorLook::kUnknown);
        if (style_kind_ == CursorStyleKind::kDecscusr)
            reset += std::string("\x1b[>4m") + kAltModesRestore;
        reset += Capability("sgr0") + Capability("cnorm") + Capability("rmcup");
        const std::size_t n = std::min(reset.size(), sizeof g_emergency.reset);
        std::memcpy(g_emergency.reset, reset.data(), n);
        g_emergency.reset_len = n;
        g_emergency.out_fd = options_.out_fd;
        g_emergency.in_fd = options_.in_fd;
        g_emergency.armed = true;
    }

    // xterm tells Ctrl-Enter from Enter only when asked to (modifyOtherKeys). Its
    // Alt and Meta keys set the eighth bit of the character unless asked to send an
    // Escape first (modes 1036 and 1039); the user's own settings of the two are saved
    // here and given back on the way out (kAltModesRestore).
    void EnterKeyModesLocked() {
        if (style_kind_ == CursorStyleKind::kDecscusr) {
            WriteRawLocked("\x1b[>4;1m\x1b[?1036;1039s\x1b[?1036;1039h");
        }
    }

    void LeaveFullScreenLocked() {
        WriteRawLocked(CursorStyleSequence(CursorLook::kUnknown));
        if (style_kind_ == CursorStyleKind::kDecscusr) {
            WriteRawLocked(std::string("\x1b[>4m") + kAltModesRestore);
        }
        curs_set(1);
        endwin();
    }

    // The sequence that gives the cursor a look; kUnknown: the terminal's default.
    std::string CursorStyleSequence(CursorLook look) const {
        switch (style_kind_) {
            case CursorStyleKind::kDecscusr:
                return look == CursorLook::kBlock       ? "\x1b[1 q"
                       : look == CursorLook::kUnderline ? "\x1b[3 q"
                                                        : "\x1b[0 q";
            case CursorStyleKind::kLinuxConsole:
                return look == CursorLook::kBlock       ? "\x1b[?6c"
                       : look == CursorLook::kUnderline ? "\x1b[?2c"
                                                        : "\x1b[?0c";
            case CursorStyleKind::kNone:
                break;
        }
        return {};
    }

    // Bytes that ncurses does not know about, after its own output is out.
    void WriteRawLocked(const std::string& bytes) {
        if (bytes.empty()) return;
        std::fflush(out_file_);
        WriteAll(options_.out_fd, bytes);
    }

    // Colour pairs are made as the screen first needs them: a terminal of 8 colours
    // has fewer pairs (63) than there are combinations, but no screen uses them all.
    // key tells the combination apart: background (0..15) × 16 + foreground.
    short PairLocked(short fg, short bg, int key) {
        short& pair = pairs_[static_cast<std::size_t>(key)];
        if (pair == 0 && next_pair_ < COLOR_PAIRS && next_pair_ <= 256) {
            pair = static_cast<short>(next_pair_++);
            init_pair(pair, fg, bg);
        }
        return pair;
    }

    void DrawCellLocked(int row, int col, const Cell& cell) {
        const int fg = cell.attr & 0x0F;
        const int bg = (cell.attr >> 4) & 0x07;
        const bool high_bg = (cell.attr & 0x80) != 0;
        attr_t attrs = A_NORMAL;
        short pair = 0;
        if (colors_ == 256) {
            const int b = bg + (high_bg ? 8 : 0);
            pair = PairLocked(kPcTo256Color[static_cast<std::size_t>(fg)],
                              kPcTo256Color[static_cast<std::size_t>(b)], b * 16 + fg);
        } else if (colors_ == 16) {
            const short f = static_cast<short>(kPcToAnsiColor[fg & 7] + ((fg & 8) ? 8 : 0));
            const short b = static_cast<short>(kPcToAnsiColor[bg] + (high_bg ? 8 : 0));
            pair = PairLocked(f, b, b * 16 + f);
        } else if (colors_ == 8) {
            pair = PairLocked(kPcToAnsiColor[fg & 7], kPcToAnsiColor[bg],
                              kPcToAnsiColor[bg] * 16 + kPcToAnsiColor[fg & 7]);
            if (fg & 8) attrs |= A_BOLD;
        } else {
            // Without colours a background is dark or light: those with a green part
            // (green, cyan, brown, grey) are light and shown in reverse video, as a
            // monochrome PC showed grey. The table's blue and the windows' magenta and
            // red stay plain, and the selection bar, which flips the red and green
            // parts of the background, always lands on a light one.
            if ((bg & 2) != 0) attrs |= A_REVERSE;
            if (fg & 8) attrs |= A_BOLD;
        }
        wchar_t text[2] = {static_cast<wchar_t>(CellGlyph(cell)), L'\0'};
        cchar_t cc;
        setcchar(&cc, text, attrs, pair, nullptr);
        // The last cell of the screen reports an error (the cursor cannot advance
        // past it) but is written all the same.
        mvwadd_wch(stdscr, row, col, &cc);
    }

    // Reads what the terminal has sent within timeout_ms (-1: until something comes).
    // *woken tells a wake-up by a signal apart from a timeout.
    int Pump(int timeout_ms, bool* woken = nullptr) {
        pollfd polled[2] = {{options_.in_fd, POLLIN, 0}, {g_wake_read, POLLIN, 0}};
        const nfds_t count = polled[1].fd >= 0 ? 2 : 1;
        const int rc = ::poll(polled, count, timeout_ms);
        if (rc < 0 && woken != nullptr) *woken = true;  // interrupted by a signal
        if (rc <= 0) return 0;                          // nothing, or a signal (resize) came first
        if (count == 2 && polled[1].revents != 0) {
            DrainWakePipe();
            if (woken != nullptr) *woken = true;
        }
        const pollfd& p = polled[0];
        if ((p.revents & POLLIN) == 0) return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) ? -1 : 0;
        char buf[256];
        const ssize_t n = ::read(options_.in_fd, buf, sizeof buf);
        if (n < 0) return (errno == EINTR || errno == EAGAIN) ? 0 : -1;
        if (n == 0) return -1;
        decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
        return static_cast<int>(n);
    }

    TerminalOptions options_;
    std::string term_name_;
    SCREEN* screen_ = nullptr;
    FILE* out_file_ = nullptr;
    FILE* in_file_ = nullptr;
    bool started_ = false;
    bool broken_ = false;
    bool suspended_ = false;
    bool restored_ = false;
    int colors_ = 8;
    CursorStyleKind style_kind_ = CursorStyleKind::kNone;
    CursorLook look_ = CursorLook::kUnknown;
    int vis_rows_ = 0;
    int vis_cols_ = 0;
    int term_rows_ = 0;
    int term_cols_ = 0;
    std::vector<Cell> shown_;
    std::array<short, 256> pairs_{};  // by background × 16 + foreground (see PairLocked)
    int next_pair_ = 1;
    KeyDecoder decoder_;

    friend void CursesBell();
};

void CursesBell() {
    TerminalConsole* console = g_bell_console.load();
    if (console == nullptr) return;
    std::lock_guard lock(console->Mutex());
    console->BellLocked();
}

}  // namespace

std::unique_ptr<Console> MakeTerminalConsole(int cols, int rows, const TerminalOptions& options) {
    return std::make_unique<TerminalConsole>(cols, rows, options);
}

bool TerminalTypeKnown(const std::string& term, int fd) {
    int err = 0;
    TERMINAL* previous = cur_term;
    if (setupterm(term.empty() ? nullptr : term.c_str(), fd, &err) != OK || err != 1) {
        set_curterm(previous);
        return false;
    }
    TERMINAL* probe = set_curterm(previous);
    if (probe != nullptr && probe != previous) del_curterm(probe);
    return true;
}

bool OpenTerminalConsole() {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return false;
    if (!TerminalTypeKnown("", STDOUT_FILENO)) return false;
    winsize ws{};
    int rows = 25;
    int cols = 80;
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        rows = ws.ws_row;
        cols = ws.ws_col;
    }
    SetActiveConsole(MakeTerminalConsole(cols, rows, TerminalOptions{}));
    return true;
}

void DeferQuitSignals(bool on) {
    g_defer_quit = on;
}

int PendingQuitSignal() {
    return g_quit_signal;
}

void NoteQuitSignal(int sig) {
    int none = 0;
    g_quit_signal.compare_exchange_strong(none, sig);
    WakeKeyWait();
}

}  // namespace mardun
