// The clock thread: its text, and the clock running while the main thread draws. The
// drawing tests are the ones to run under ThreadSanitizer (build with
// -DMARDUN_TSAN=ON -DMARDUN_SANITIZE=OFF, run --gtest_filter='ScreenClock*').
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "core/config.h"
#include "platform/cp850.h"
#include "platform/headless_console.h"
#include "platform/terminal_console.h"
#include "screen/clock.h"
#include "screen/windows.h"

namespace mardun {
namespace {

using namespace std::chrono_literals;

TEST(ScreenClockText, WeekdayDateAndBlinkingSeparator) {
    struct Case {
        DateTimeParts now;
        std::string text;
    };
    const Case cases[] = {
        {{2001, 1, 19, 14, 5, 0, 5}, "[Fre, 19.01.01 14:05]"},
        {{2001, 1, 19, 14, 5, 1, 5},
         "[Fre, 19.01.01 14\xFA"
         "05]"},
        {{2024, 12, 1, 0, 0, 58, 0}, "[Son, 01.12.24 00:00]"},
        {{1999, 3, 2, 23, 59, 59, 2},
         "[Die, 02.03.99 23\xFA"
         "59]"},
        {{2030, 7, 6, 9, 7, 30, 6}, "[Sam, 06.07.30 09:07]"},
    };
    for (const Case& c : cases) EXPECT_EQ(ClockText(c.now), c.text);
}

// The clock text as it must look in the top row, at column 2.
bool ShowsClock(const std::string& row) {
    static const std::regex clock(
        "^.\\[(Son|Mon|Die|Mit|Don|Fre|Sam), \\d\\d\\.\\d\\d\\.\\d\\d \\d\\d[:\\xFA]\\d\\d\\].*");
    return std::regex_match(row, clock);
}

// Draws what a busy main screen draws: windows opened and closed over the top row,
// texts written into it, the bar moved, the frame redrawn, the console flushed.
void DrawBusily(std::chrono::milliseconds how_long) {
    const auto end = std::chrono::steady_clock::now() + how_long;
    int i = 0;
    while (std::chrono::steady_clock::now() < end) {
        SetCurrentAttr(Config.ColorNormal);
        DrawFrame(1, 1, 1, ScreenCols(), ScreenRows());
        WriteAt(30, 1, Cp(" Depot Übersicht "), Config.ColorNormalHi);
        OpenCenteredWindow(50, 8, 1 + i % 3, Config.ColorKaufen, "[Fenster]");
        WriteXY(2, 2, "Zeile " + std::to_string(i), Config.ColorKaufen);
        InvertBar(1, 3, 40);
        CloseWindow();
        InvertBar(2, 5 + i % 10, 70);
        InvertBar(2, 5 + i % 10, 70);
        FlushScreen();
        ++i;
    }
}

class ScreenClock : public ::testing::Test {
  protected:
    void SetUp() override { ResetConfig(); }
    void TearDown() override {
        StopClock();
        UseHeadlessConsole(80, 25);
    }
};

TEST_F(ScreenClock, RunsWhileTheMainThreadDrawsAndStopsWhenTold) {
    HeadlessConsole& console = UseHeadlessConsole(80, 25);
    InitWindows();
    Config.FieldColor = 0x0F;
    StartClock();
    EXPECT_TRUE(ClockRunning());
    // The first text is there when StartClock returns, not with the thread's first tick.
    EXPECT_TRUE(ShowsClock(console.RowText(1))) << ToUtf8(console.RowText(1));
    EXPECT_EQ(console.CellAt(2, 1).attr, 0x0F);
    StartClock();  // running already: nothing
    // A full frame drawn over the top line comes with the time, and so does a window
    // over it when it closes: no waiting for the next second.
    SetCurrentAttr(Config.ColorNormal);
    DrawFrame(1, 1, 1, ScreenCols(), ScreenRows());
    RedrawClock();
    EXPECT_TRUE(ShowsClock(console.RowText(1))) << ToUtf8(console.RowText(1));
    DrawFrame(1, 1, 1, ScreenCols(), ScreenRows());  // what the window will give back
    OpenCenteredWindow(78, 5, 1, Config.ColorKaufen, "[Oben]");
    CloseWindow();
    EXPECT_TRUE(ShowsClock(console.RowText(1))) << ToUtf8(console.RowText(1));

    DrawBusily(1500ms);
    StopClock();
    EXPECT_FALSE(ClockRunning());
    // The frame was drawn over the clock cells again and again; after the last
    // redraw either text may be there, but never a mixture of the two.
    const std::string row = console.RowText(1);
    const bool clock_on_top = ShowsClock(row);
    const bool frame_on_top = row.substr(1, 21) == std::string(21, '\xC4');
    EXPECT_TRUE(clock_on_top || frame_on_top) << ToUtf8(row);

    // Stopped means stopped: the cells stay as they are.
    WriteAt(2, 1, "ruhig", 0x07);
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(console.TextAt(2, 1, 5), "ruhig");
    StopClock();  // not running: nothing
}

TEST_F(ScreenClock, RunsOverATerminalWhileTheMainThreadDraws) {
    // ncurses writes into /dev/null; the clock's flushes and the main thread's
    // drawing and flushes meet only under the console's lock.
    const int null_out = ::open("/dev/null", O_WRONLY);
    int keys[2];
    ASSERT_GE(null_out, 0);
    ASSERT_EQ(::pipe(keys), 0);
    TerminalOptions o;
    o.in_fd = keys[0];
    o.out_fd = null_out;
    o.term = "xterm-256color";
    o.install_signal_handlers = false;
    SetActiveConsole(MakeTerminalConsole(80, 25, o));
    InitWindows();
    StartClock();
    DrawBusily(1200ms);
    // The drawing has ended; the clock's next tick shows in the top row again.
    auto top_row = [] {
        std::string r;
        for (const Cell& c : ActiveConsole().ReadRun(1, 1, 80)) r += static_cast<char>(c.ch);
        return r;
    };
    const auto start = std::chrono::steady_clock::now();
    while (!ShowsClock(top_row()) && std::chrono::steady_clock::now() - start < 2s) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(ShowsClock(top_row())) << ToUtf8(top_row());
    StopClock();
    EXPECT_GT(ActiveConsole().FlushCount(), 10);
    UseHeadlessConsole(80, 25);  // restores and closes the terminal console first
    ::close(null_out);
    ::close(keys[0]);
    ::close(keys[1]);
}

}  // namespace
}  // namespace mardun
