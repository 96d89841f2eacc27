// The terminal back end, with ncurses writing into a file or a pseudo terminal: what
// reaches the terminal and when, cursor shapes, colours, keys, resizing and restoring.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "platform/cp850.h"
#include "platform/terminal_console.h"

namespace mardun {
namespace {

// Everything the console writes goes to a temporary file; keys come from a pipe.
class TerminalFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        out_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
        ASSERT_EQ(::pipe(keys_), 0);
    }
    void TearDown() override {
        console_.reset();
        std::fclose(out_);
        ::close(keys_[0]);
        if (keys_[1] >= 0) ::close(keys_[1]);
    }

    Console& Open(const std::string& term, int cols = 80, int rows = 25) {
        TerminalOptions o;
        o.in_fd = keys_[0];
        o.out_fd = ::fileno(out_);
        o.term = term;
        o.install_signal_handlers = false;
        o.esc_delay_ms = 30;
        console_ = MakeTerminalConsole(cols, rows, o);
        return *console_;
    }

    // What was written since the last call.
    std::string NewOutput() {
        const off_t end = ::lseek(::fileno(out_), 0, SEEK_END);
        std::string s(static_cast<std::size_t>(end - read_), '\0');
        const ssize_t n = ::pread(::fileno(out_), s.data(), s.size(), read_);
        s.resize(static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        read_ = end;
        return s;
    }

    void Type(const std::string& bytes) {
        ASSERT_EQ(::write(keys_[1], bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }

    static bool Has(const std::string& haystack, const std::string& needle) {
        return haystack.find(needle) != std::string::npos;
    }

    std::FILE* out_ = nullptr;
    int keys_[2] = {-1, -1};
    off_t read_ = 0;
    std::unique_ptr<Console> console_;
};

using PlatformTerminal = TerminalFixture;

TEST_F(PlatformTerminal, StartsAtTheFirstFlushAndRestoresOnce) {
    Console& c = Open("xterm-256color");
    c.WriteText(2, 2, Cp("Börse"), 0x1F);
    const Cell box{0xD6, 0x1F, Glyphs::kCp437Box};  // style 2 corner, "Í" in code page 850
    c.WriteCells(10, 2, &box, 1);
    EXPECT_EQ(NewOutput(), "") << "nothing before the first flush";

    c.Flush();
    const std::string first = NewOutput();
    EXPECT_TRUE(Has(first, "\x1b[?1049h")) << "alternate screen";
    EXPECT_TRUE(Has(first, "B\xc3\xb6rse"));
    EXPECT_TRUE(Has(first, "\xe2\x95\x93")) << "U+2553 for the code page 437 cell";
    EXPECT_TRUE(Has(first, "\x1b[?1036;1039s\x1b[?1036;1039h"))
        << "the user's Alt modes saved, then Alt sent as an Escape prefix";

    c.Restore();
    const std::string last = NewOutput();
    EXPECT_TRUE(Has(last, "\x1b[?1049l")) << "normal screen again";
    EXPECT_TRUE(Has(last, "\x1b[0 q")) << "the terminal's own cursor shape";
    EXPECT_TRUE(Has(last, "\x1b[>4m")) << "key reporting back to normal";
    EXPECT_TRUE(Has(last, "\x1b[?1036;1039r")) << "the user's Alt modes back";
    c.Restore();
    c.WriteText(1, 1, "x", 0x07);
    c.Flush();
    EXPECT_EQ(NewOutput(), "") << "restoring twice and drawing after it send nothing";
}

TEST_F(PlatformTerminal, OnlyChangedCellsReachTheTerminal) {
    Console& c = Open("xterm-256color");
    for (int r = 1; r <= 25; ++r)
        c.WriteText(1, r, std::string(80, static_cast<char>('A' + r)), 0x1F);
    c.Flush();
    const std::size_t full = NewOutput().size();
    EXPECT_GT(full, 2000u);

    c.Flush();
    EXPECT_EQ(NewOutput(), "") << "nothing changed";

    c.WriteText(40, 12, "#", 0x1F);
    c.Flush();
    const std::string one = NewOutput();
    EXPECT_TRUE(Has(one, "#"));
    EXPECT_LT(one.size(), 60u) << one;

    c.Repaint();
    EXPECT_GT(NewOutput().size(), 2000u) << "a repaint sends every cell";
}

TEST_F(PlatformTerminal, SuspendGivesTheTerminalAwayAndTheNextFlushTakesItBack) {
    Console& c = Open("xterm-256color");
    c.WriteText(1, 1, "Depot", 0x1F);
    c.Flush();
    NewOutput();
    c.Suspend();  // another program (the download) gets the terminal
    const std::string away = NewOutput();
    EXPECT_TRUE(Has(away, "\x1b[?1049l")) << "normal screen for the other program";
    EXPECT_TRUE(Has(away, "\x1b[?1036;1039r")) << "and the user's Alt modes";
    c.Suspend();
    EXPECT_EQ(NewOutput(), "") << "suspending twice changes nothing";
    c.Flush();
    const std::string back = NewOutput();
    EXPECT_TRUE(Has(back, "\x1b[?1049h")) << "full screen again";
    EXPECT_TRUE(Has(back, "Depot")) << "and every cell painted anew";
    EXPECT_TRUE(Has(back, "\x1b[?1036;1039h")) << "Alt as an Escape prefix again";
}

TEST_F(PlatformTerminal, CursorShapes) {
    Console& c = Open("xterm-256color");
    c.SetCursorShape(12, 13);  // insert: a line at the bottom
    c.GotoXY(5, 3);
    c.Flush();
    std::string out = NewOutput();
    EXPECT_TRUE(Has(out, "\x1b[3 q")) << "underline";
    EXPECT_TRUE(Has(out, "\x1b[3;5H")) << "cursor on row 3, column 5";

    c.SetCursorShape(1, 12);  // overwrite: a block
    c.Flush();
    EXPECT_TRUE(Has(NewOutput(), "\x1b[1 q"));

    c.SetCursorShape(0x20, 0);
    c.Flush();
    EXPECT_TRUE(Has(NewOutput(), "\x1b[?25l")) << "hidden";

    c.SetCursorShape(12, 13);
    c.Flush();
    out = NewOutput();
    EXPECT_TRUE(Has(out, "\x1b[?25h")) << "visible again";
    EXPECT_TRUE(Has(out, "\x1b[3 q"));
}

TEST_F(PlatformTerminal, TheLinuxConsoleGetsItsOwnCursorSequences) {
    Console& c = Open("linux");
    c.SetCursorShape(1, 12);
    c.Flush();
    EXPECT_TRUE(Has(NewOutput(), "\x1b[?6c"));
    c.SetCursorShape(12, 13);
    c.Flush();
    EXPECT_TRUE(Has(NewOutput(), "\x1b[?2c"));
    c.Restore();
    const std::string out = NewOutput();
    EXPECT_TRUE(Has(out, "\x1b[?0c"));
    EXPECT_FALSE(Has(out, "\x1b[>4")) << "no xterm key modes on the console";
    EXPECT_FALSE(Has(out, "1036")) << "nor xterm's Alt modes";
}

struct ColorCase {
    const char* term;
    std::uint8_t attr;
    std::vector<std::string> expected;
};

TEST_F(PlatformTerminal, AttributesBecomeTerminalColors) {
    const ColorCase cases[] = {
        // 256 colours: the palette entries nearest to the PC's own colours, whatever the
        // terminal has made of its first sixteen.
        {"xterm-256color", 0x1E, {"\x1b[38;5;227m", "\x1b[48;5;19m"}},   // yellow on blue
        {"xterm-256color", 0x4F, {"\x1b[38;5;231m", "\x1b[48;5;124m"}},  // white on red
        {"xterm-256color", 0x60, {"\x1b[38;5;16m", "\x1b[48;5;130m"}},   // black on brown
        {"xterm-256color", 0x9F, {"\x1b[38;5;231m", "\x1b[48;5;63m"}},   // white on light blue
        {"xterm-256color", 0x0B, {"\x1b[38;5;87m", "\x1b[48;5;16m"}},    // light cyan on black
        {"xterm-256color", 0x7F, {"\x1b[38;5;231m", "\x1b[48;5;248m"}},  // the bar: #a8a8a8
        {"xterm-256color", 0x87, {"\x1b[38;5;248m", "\x1b[48;5;240m"}},  // grey on dark grey
        // 16 colours (rxvt-unicode has 88): bright foregrounds as colours 8..15, bit 7 as a
        // bright background.
        {"rxvt-unicode", 0x1E, {"\x1b[38;5;11m", "\x1b[48;5;4m"}},   // yellow on blue
        {"rxvt-unicode", 0x4F, {"\x1b[38;5;15m", "\x1b[48;5;1m"}},   // white on red
        {"rxvt-unicode", 0x60, {"\x1b[38;5;0m", "\x1b[48;5;3m"}},    // black on brown
        {"rxvt-unicode", 0x9F, {"\x1b[38;5;15m", "\x1b[48;5;12m"}},  // white on light blue
        {"rxvt-unicode", 0x0B, {"\x1b[38;5;14m", "\x1b[48;5;0m"}},   // light cyan on black
        // 8 colours: bright foregrounds in bold, bit 7 has no colour to go to.
        {"xterm", 0x1E, {"\x1b[33m", "\x1b[44m", "\x1b[0;1m"}},
        {"xterm", 0xCF, {"\x1b[37m", "\x1b[41m", "\x1b[0;1m"}},
    };
    for (const ColorCase& cc : cases) {
        Console& c = Open(cc.term);
        read_ = ::lseek(::fileno(out_), 0, SEEK_END);
        c.WriteText(1, 1, "X", cc.attr);
        c.Flush();
        const std::string out = NewOutput();
        for (const std::string& e : cc.expected) {
            EXPECT_TRUE(Has(out, e))
                << cc.term << " attr " << int(cc.attr) << " lacks " << e.substr(1);
        }
        console_.reset();
    }
}

// Without colours only light backgrounds are drawn in reverse video: the table (white
// on blue) stays plain and the selection bar over it (COLORINVERS 0x60 flipped in)
// stands out, over a plain line, a watch-only line and a price not quoted today alike.
TEST_F(PlatformTerminal, WithoutColoursTheBarIsReverseVideo) {
    struct Case {
        std::uint8_t attr;
        bool reverse;
    };
    const Case cases[] = {
        {0x1F, false}, {0x1F ^ 0x60, true}, {0x5E, false}, {0x5E ^ 0x60, true},
        {0x0B, false}, {0x0B ^ 0x60, true}, {0x4F, false}, {0x70, true},
    };
    for (const Case& cc : cases) {
        Console& c = Open("vt100");
        c.WriteText(1, 1, "X", cc.attr);
        c.Flush();
        const std::string out = NewOutput();
        // vt100 draws reverse video as SGR 7, alone or after others.
        const bool reverse = Has(out, "\x1b[7m") || Has(out, ";7m");
        EXPECT_EQ(reverse, cc.reverse) << "attr " << int(cc.attr);
        console_.reset();
    }
}

TEST_F(PlatformTerminal, KeysFromTheInput) {
    Console& c = Open("xterm-256color");
    EXPECT_FALSE(c.KeyPressed());
    Type("\x1b[2;2~a\xc3\xa4");
    EXPECT_TRUE(c.KeyPressed());
    EXPECT_EQ(c.ReadKey(), 0);
    EXPECT_EQ(c.ReadKey(), 0x52);
    EXPECT_TRUE(c.ShiftPressed());
    EXPECT_EQ(c.ReadKey(), 'a');
    EXPECT_FALSE(c.ShiftPressed());
    EXPECT_EQ(c.ReadKey(), 0x84);

    Type("\x1b");  // Esc alone: recognised after the pause
    EXPECT_EQ(c.ReadKey(), 27);
    Type("\x1b");
    EXPECT_TRUE(c.KeyPressed());
    EXPECT_EQ(c.ReadKey(), 27);

    ::close(keys_[1]);  // the terminal went away
    keys_[1] = -1;
    EXPECT_THROW(c.ReadKey(), NoKeyboardError);
    EXPECT_THROW(c.KeyPressed(), NoKeyboardError) << "a wait for a key would never end";
}

// A pseudo terminal whose size the test can change; what the console writes to it is
// collected by a reader thread.
class PtyTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
        reader_ = std::thread([this] {
            char buf[4096];
            for (;;) {
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n <= 0) break;
                std::lock_guard lock(mutex_);
                output_.append(buf, static_cast<std::size_t>(n));
            }
        });
    }
    void TearDown() override {
        console_.reset();
        ::close(slave_);  // the reader sees the end of the terminal and stops
        reader_.join();
        ::close(master_);
    }

    std::string TakeOutput() {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard lock(mutex_);
        return std::exchange(output_, {});
    }

    void SetSize(int cols, int rows) {
        winsize ws{};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &ws), 0);
        ::raise(SIGWINCH);  // the kernel tells the foreground group; this test is not one
    }

    int master_ = -1;
    int slave_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
    std::unique_ptr<Console> console_;
};

// The highest row and column that cursor addressing ("ESC [ row ; col H") names.
std::pair<int, int> FarthestAddress(const std::string& out) {
    static const std::regex addr("\x1b\\[(\\d+);(\\d+)H");
    int row = 0;
    int col = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), addr); it != std::sregex_iterator();
         ++it) {
        row = std::max(row, std::stoi((*it)[1]));
        col = std::max(col, std::stoi((*it)[2]));
    }
    return {row, col};
}

TEST_F(PtyTerminal, ATerminalTooSmallShowsOneLineThenEverythingWhole) {
    TerminalOptions o;
    o.in_fd = slave_;
    o.out_fd = slave_;
    o.term = "xterm-256color";
    o.install_signal_handlers = true;
    console_ = MakeTerminalConsole(80, 25, o);
    Console& c = *console_;
    c.WriteText(70, 22, "Ecke", 0x1F);
    c.WriteText(2, 2, "Oben", 0x1F);
    c.Flush();
    EXPECT_NE(TakeOutput().find("Ecke"), std::string::npos);

    // Smaller than the screen in either direction: no cropped screen, one line.
    for (const auto& [cols, rows] : {std::pair{60, 20}, std::pair{80, 24}, std::pair{79, 25}}) {
        SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
        SetSize(cols, rows);
        c.WriteText(2, 3, "Neu", 0x1F);
        c.Flush();
        const std::string out = TakeOutput();
        EXPECT_NE(out.find("Fenster zu klein"), std::string::npos) << out;
        EXPECT_EQ(out.find("Oben"), std::string::npos);
        EXPECT_EQ(out.find("Neu"), std::string::npos) << "drawn into the cells only";
        const auto [row, col] = FarthestAddress(out);
        EXPECT_LE(row, rows);
        EXPECT_LE(col, cols);
        EXPECT_EQ(c.Cols(), 80);
        EXPECT_EQ(c.Rows(), 25);
    }

    SetSize(100, 30);
    c.Flush();
    const std::string out = TakeOutput();
    for (const char* text : {"Ecke", "Oben", "Neu"}) {
        EXPECT_NE(out.find(text), std::string::npos) << text << " back in view";
    }
    EXPECT_LE(FarthestAddress(out).first, 25);
    c.Restore();
    EXPECT_NE(TakeOutput().find("\x1b[?1049l"), std::string::npos);
}

// The key wait has no timeout: what ends it besides a key is a signal, and the signal's
// handler runs on whichever thread it hits. Here it hits the test's thread while the
// wait sleeps on another, so only the wake-up the handler leaves for the wait can end
// it; a resize repaints at once and a deferred termination ends the wait with
// QuitRequest, both with no key typed.
TEST_F(PtyTerminal, ASignalOnAnotherThreadWakesTheKeyWait) {
    TerminalOptions o;
    o.in_fd = slave_;
    o.out_fd = slave_;
    o.term = "xterm-256color";
    o.install_signal_handlers = true;
    console_ = MakeTerminalConsole(80, 25, o);
    Console& c = *console_;
    c.WriteText(2, 2, "Oben", 0x1F);
    c.Flush();
    TakeOutput();

    auto waiting = std::async(std::launch::async, [&c] { return c.ReadKey(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SetSize(100, 30);  // larger: smaller would show "Fenster zu klein" instead
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (out.find("Oben") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        out += TakeOutput();
    }
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos) << "repainted while waiting for a key";
    EXPECT_NE(out.find("Oben"), std::string::npos);
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "a resize is no key";
    ASSERT_EQ(::write(master_, "x", 1), 1);
    EXPECT_EQ(waiting.get(), 'x');

    // The quit flag stays set for the rest of the process: the run ends in a child.
    EXPECT_EXIT(
        {
            auto wait = std::async(std::launch::async, [&c] {
                try {
                    c.ReadKey();
                } catch (const QuitRequest& quit) {
                    std::_Exit(quit.signal == SIGTERM ? 42 : 1);
                }
                std::_Exit(2);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            DeferQuitSignals(true);
            ::raise(SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(3));
            std::_Exit(3);  // the wait slept through the signal
        },
        ::testing::ExitedWithCode(42), "");
}

}  // namespace
}  // namespace mardun
