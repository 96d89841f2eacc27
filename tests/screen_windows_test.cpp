// The window layer on the headless console: the window stack, geometry, frames,
// texts, the selection bar, the cursor and the wait for a key.
#include <gtest/gtest.h>

#include "platform/cp850.h"
#include "platform/sound.h"
#include "screen_test_util.h"

namespace mardun::testing {
namespace {

using ScreenWindows = ScreenTest;

TEST_F(ScreenWindows, ThreeWindowsRestoreTheScreenCellForCell) {
    FillPattern();
    const ScreenRect original{3, 2, 70, 24};
    SetOutputWindow(original);
    const std::vector<Cell> before = AllCells();

    struct Step {
        int left, top, right, bottom;
        std::uint8_t attr;
    };
    // Overlapping windows, the last one reaching the screen's right and bottom edges
    // so that part of its shadow falls off the screen.
    const Step steps[] = {{5, 3, 40, 12, 0x5F}, {20, 8, 60, 20, 0x4F}, {50, 15, 79, 24, 0x1E}};
    std::vector<std::vector<Cell>> screens;
    for (const Step& s : steps) {
        screens.push_back(AllCells());
        OpenWindow(s.left, s.top, s.right, s.bottom, s.attr, "[T]");
        EXPECT_EQ(OutputWindow(), (ScreenRect{s.left + 1, s.top + 1, s.right - 1, s.bottom - 1}));
        WriteText("Inhalt");  // something inside that must vanish again
    }
    ASSERT_EQ(WindowStack().size(), 3u);

    for (int i = 2; i >= 0; --i) {
        CloseWindow();
        EXPECT_EQ(AllCells(), screens[static_cast<std::size_t>(i)]) << "after closing window " << i;
        if (i > 0) {
            const Step& below = steps[i - 1];
            EXPECT_EQ(OutputWindow(), (ScreenRect{below.left + 1, below.top + 1, below.right - 1,
                                                  below.bottom - 1}));
        }
    }
    EXPECT_EQ(AllCells(), before);
    EXPECT_EQ(OutputWindow(), original);
    EXPECT_EQ(OriginalWindow(), original);
    EXPECT_TRUE(WindowStack().empty());
    CloseWindow();  // on an empty stack: nothing
    EXPECT_EQ(AllCells(), before);
}

// What lies below the windows, drawn for the screen's size: a pattern that differs
// from cell to cell, and the output window a program's own screen would leave.
void PaintBelowWindows() {
    for (int r = 1; r <= ScreenRows(); ++r) {
        for (int c = 1; c <= ScreenCols(); ++c) {
            WriteAt(c, r, std::string(1, static_cast<char>('!' + (r * 7 + c) % 90)),
                    static_cast<std::uint8_t>(0x10 + r % 7));
        }
    }
    SetOutputWindow(ScreenRect{2, 3, ScreenCols() - 1, ScreenRows() - 1});
}

// A new size: the screen below is drawn anew for it, and two stacked windows come back
// on top with what they showed (the part the upper one covered too), centred again (the
// one opened at a given top keeps it), the cursor in its place in the top window.
// Closing them gives back the new screen below.
TEST_F(ScreenWindows, ANewSizePlacesTheOpenWindowsAgain) {
    FollowTerminalSize(PaintBelowWindows, 80, 18);
    struct Unfollow {
        ~Unfollow() { FollowTerminalSize(nullptr, 1, 1); }
    } unfollow;
    PaintBelowWindows();
    OpenCenteredWindow(40, 10, 0, 0x5F, "[Unten]");  // rows 7..17
    WriteXY(2, 2, "unten", 0x5F);
    OpenCenteredWindow(20, 4, 3, 0x4F, "[Oben]");  // rows 3..7, over the lower one's top
    WriteXY(2, 1, "oben", 0x4F);
    GotoXY(5, 2);

    ResizeScreen(120, 40);
    ASSERT_EQ(ScreenCols(), 120);
    ASSERT_EQ(ScreenRows(), 40);
    // The lower window, centred on 120 x 40: columns 40..80, rows 15..25; its top line
    // whole again where the upper window had covered it.
    EXPECT_EQ(At(40, 15).ch, 0xC9);
    EXPECT_EQ(At(80, 15).ch, 0xBB);
    EXPECT_EQ(Text(41, 15, 16), std::string(16, '\xCD'));
    EXPECT_EQ(Text(57, 15, 7), "[Unten]");
    EXPECT_EQ(Text(42, 17, 5), "unten");
    EXPECT_EQ(At(81, 16).attr, 0x07) << "its shadow";
    // The upper one at its own top, centred across: columns 50..70.
    EXPECT_EQ(At(50, 3).ch, 0xC9);
    EXPECT_EQ(Text(52, 4, 4), "oben");
    EXPECT_EQ(OutputWindow(), (ScreenRect{51, 4, 69, 6}));
    EXPECT_EQ(WhereX(), 5);
    EXPECT_EQ(WhereY(), 2);

    CloseWindow();
    CloseWindow();
    const std::vector<Cell> closed = AllCells();
    EXPECT_EQ(OutputWindow(), (ScreenRect{2, 3, 119, 39}));
    PaintBelowWindows();
    EXPECT_EQ(closed, AllCells());
}

TEST_F(ScreenWindows, CentredWindowGeometryFrameAndShadow) {
    FillPattern();
    const std::vector<Cell> before = AllCells();
    OpenCenteredWindow(50, 8, 0, 0x5F, "");
    ASSERT_EQ(WindowStack().size(), 1u);
    const SavedWindow& w = WindowStack().back();
    EXPECT_EQ((std::vector<int>{w.left, w.top, w.right, w.bottom}),
              (std::vector<int>{15, 8, 65, 16}));
    EXPECT_EQ(w.cells.size(), 52u * 10u);
    EXPECT_EQ(OutputWindow(), (ScreenRect{16, 9, 64, 15}));
    EXPECT_EQ(OutputWindow().Width(), 49);
    EXPECT_EQ(OutputWindow().Height(), 7);

    // Double frame in the window's attribute, shown with the code page 437 box glyphs.
    EXPECT_EQ(At(15, 8), (Cell{0xC9, 0x5F, Glyphs::kCp437Box}));
    EXPECT_EQ(At(65, 8).ch, 0xBB);
    EXPECT_EQ(At(15, 16).ch, 0xC8);
    EXPECT_EQ(At(65, 16).ch, 0xBC);
    EXPECT_EQ(At(40, 8).ch, 0xCD);
    EXPECT_EQ(At(15, 12).ch, 0xBA);
    EXPECT_EQ(At(40, 12), (Cell{' ', 0x5F, Glyphs::kCp850}));

    auto index = [](int col, int row) {
        return static_cast<std::size_t>((row - 1) * 80 + col - 1);
    };
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const bool shadow =
                (col == 66 && row >= 9 && row <= 17) || (row == 17 && col >= 16 && col <= 66);
            const bool inside = col >= 15 && col <= 65 && row >= 8 && row <= 16;
            const Cell was = before[index(col, row)];
            if (shadow) {
                EXPECT_EQ(At(col, row), (Cell{was.ch, 0x07, was.glyphs})) << col << "," << row;
            } else if (!inside) {
                EXPECT_EQ(At(col, row), was) << col << "," << row;
            }
        }
    }
}

TEST_F(ScreenWindows, CentredWindowWithTopAndTitle) {
    OpenCenteredWindow(40, 6, 3, 0x4F, "[Fehler]");
    const SavedWindow& w = WindowStack().back();
    EXPECT_EQ(w.top, 3);
    EXPECT_EQ(w.bottom, 9);
    EXPECT_EQ(w.left, 20);
    // The title starts at left + (right − left) div 2 − length div 2.
    EXPECT_EQ(Text(36, 3, 8), "[Fehler]");
    EXPECT_EQ(At(36, 3).attr, 0x4F);
    EXPECT_EQ(At(35, 3).ch, 0xCD);

    CloseWindow();
    OpenWindow(16, 4, 64, 21, 0x5F, "[Help]");
    EXPECT_EQ(Text(37, 4, 6), "[Help]");
    CloseWindow();
}

TEST_F(ScreenWindows, CurrentAttrKeepsTheClosedWindowsAttribute) {
    SetCurrentAttr(0x1F);
    OpenWindow(10, 5, 30, 10, 0x5F, "");
    OpenWindow(12, 6, 28, 9, 0x4E, "");
    CloseWindow();
    EXPECT_EQ(CurrentAttr(), 0x4E);
    CloseWindow();
    EXPECT_EQ(CurrentAttr(), 0x4E);
}

TEST_F(ScreenWindows, FrameStyles) {
    HeadlessConsole& small = UseHeadlessConsole(12, 4);
    InitWindows();
    SetCurrentAttr(0x1F);
    DrawFrame(1, 1, 1, 3, 3);
    DrawFrame(2, 4, 1, 6, 3);
    DrawFrame(3, 7, 1, 9, 3);
    DrawFrame(4, 10, 1, 12, 3);
    DrawFrame(7, 1, 1, 12, 4);  // no such style: nothing drawn
    EXPECT_EQ(small.DumpText(),
              "┌─┐╓─╖╔═╗╒═╕\n"
              "│ │║ ║║ ║│ │\n"
              "└─┘╙─╜╚═╝╘═╛\n"
              "            \n");
    EXPECT_EQ(small.DumpAttrs().substr(0, 24), "1F1F1F1F1F1F1F1F1F1F1F1F");
}

TEST_F(ScreenWindows, WriteAtRunsOnIntoTheNextRowAndStopsAtTheLastCell) {
    WriteAt(78, 3, "abcde", 0x1E);
    EXPECT_EQ(Text(78, 3, 3), "abc");
    EXPECT_EQ(Text(1, 4, 2), "de");
    EXPECT_EQ(At(2, 4).attr, 0x1E);
    WriteAt(79, 25, "xyz", 0x1E);  // the "z" has no cell left
    EXPECT_EQ(Text(79, 25, 2), "xy");
    EXPECT_EQ(Text(1, 1, 1), " ");
    // Control characters are cells like any other.
    WriteAt(1, 2, std::string("\x1A\x1B"), 0x07);
    EXPECT_EQ(console_->DumpText().substr(81, 6), "→←");
}

TEST_F(ScreenWindows, WriteXYAndReadScreenTextAreRelativeToTheWindow) {
    OpenWindow(10, 5, 40, 12, 0x5F, "");
    WriteXY(2, 3, "Kurs", 0x0F);
    EXPECT_EQ(Text(12, 8, 4), "Kurs");
    EXPECT_EQ(ReadScreenText(2, 3, 8), "Kurs    ");  // trailing blanks stay
    EXPECT_EQ(ReadScreenText(2, 3, 0), "");
    CloseWindow();
}

TEST_F(ScreenWindows, WriteCentered) {
    OpenWindow(3, 2, 78, 20, 0x5F, "");  // interior 74 columns wide
    ASSERT_EQ(OutputWindow().Width(), 74);
    const std::string forty(40, 'x');
    WriteCentered(1, forty, 0x5E);
    EXPECT_EQ(ReadScreenText(16, 1, 1), " ");
    EXPECT_EQ(ReadScreenText(17, 1, 40), forty);
    EXPECT_EQ(ReadScreenText(57, 1, 1), " ");

    // As wide as the window: characters go at the start until 72 remain.
    std::string wide;
    for (int i = 0; i < 74; ++i) wide += static_cast<char>('A' + i % 26);
    WriteCentered(2, wide, 0x5E);
    EXPECT_EQ(ReadScreenText(1, 2, 72), wide.substr(2));
    EXPECT_EQ(ReadScreenText(73, 2, 2), "  ");
    CloseWindow();
}

TEST_F(ScreenWindows, WriteHotText) {
    SetCurrentAttr(0x5F);
    WriteHotText(3, 2, "OK (E^n^t^e^r^)  Abbruch (E^s^c^)", 0x5E);
    EXPECT_EQ(Text(3, 2, 25), "OK (Enter)  Abbruch (Esc)");
    EXPECT_EQ(Text(28, 2, 1), " ");
    std::string attrs;
    for (int c = 3; c < 28; ++c)
        attrs += At(c, 2).attr == 0x5E ? 'H' : (At(c, 2).attr == 0x5F ? '.' : '?');
    EXPECT_EQ(attrs, "....HHHHH............HHH.");

    // A "^" left over at the very end is an ordinary character.
    WriteHotText(1, 4, "A^^", 0x5E);
    EXPECT_EQ(Text(1, 4, 3), "A^ ");
    EXPECT_EQ(At(1, 4).attr, 0x5E);
    EXPECT_EQ(At(2, 4).attr, 0x5F);
}

TEST_F(ScreenWindows, InvertBarTwiceRestores) {
    Config.ColorInvers = 0x60;
    WriteAt(2, 5, "Zeile", 0x1F);
    InvertBar(2, 5, 5);
    EXPECT_EQ(At(2, 5), (Cell{'Z', 0x7F, Glyphs::kCp850}));
    EXPECT_EQ(At(7, 5).attr, 0x07);
    InvertBar(2, 5, 5);
    EXPECT_EQ(At(2, 5), (Cell{'Z', 0x1F, Glyphs::kCp850}));
}

TEST_F(ScreenWindows, CursorOffTwiceThenOnRestoresTheFirstShape) {
    SetCursorShape(1, 12);
    CursorOff();
    EXPECT_FALSE(console_->GetCursorShape().visible);
    CursorOff();
    CursorOn();
    EXPECT_EQ(console_->GetCursorShape(), (CursorShape{1, 12, true}));
    CursorOn();  // visible already: nothing
    EXPECT_EQ(console_->GetCursorShape(), (CursorShape{1, 12, true}));
    SetCursorShape(0x20, 0);
    EXPECT_FALSE(console_->GetCursorShape().visible);
    SetCursorShape(12, 13);
    EXPECT_TRUE(console_->GetCursorShape().visible);
}

TEST_F(ScreenWindows, ConsoleTextOutputWrapsScrollsAndMoves) {
    OpenWindow(10, 5, 16, 8, 0x1F, "");  // interior 5 × 2: columns 11..15, rows 6..7
    WriteText("abcdefg");
    EXPECT_EQ(Text(11, 6, 5), "abcde");
    EXPECT_EQ(Text(11, 7, 5), "fg   ");
    EXPECT_EQ(WhereX(), 3);
    WriteText("\b\bX\r");  // two left, overwrite the "f", back to the left edge
    EXPECT_EQ(Text(11, 7, 5), "Xg   ");
    EXPECT_EQ(WhereX(), 1);
    WriteText("\n");  // at the bottom: the window scrolls up
    EXPECT_EQ(Text(11, 6, 5), "Xg   ");
    EXPECT_EQ(Text(11, 7, 5), "     ");
    WriteText("\b12345");  // BS at the edge stays; the last column wraps and scrolls
    EXPECT_EQ(Text(11, 6, 5), "12345");
    EXPECT_EQ(WhereY(), 2);
    EXPECT_EQ(At(10, 6).ch, 0xBA);  // the frame is untouched

    GotoXY(2, 1);
    InsLine();
    EXPECT_EQ(Text(11, 6, 5), "     ");
    EXPECT_EQ(Text(11, 7, 5), "12345");
    DelLine();
    EXPECT_EQ(Text(11, 6, 5), "12345");
    GotoXY(9, 1);  // outside the window: ignored
    EXPECT_EQ(WhereX(), 2);
    ClrEol();
    EXPECT_EQ(Text(11, 6, 5), "1    ");
    ClrScr();
    EXPECT_EQ(Text(11, 6, 5), "     ");
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
    CloseWindow();
}

TEST_F(ScreenWindows, WaitForKeyDiscardsTypedAheadKeysAndTheKeyThatEndsIt) {
    console_->PushTypeAhead({CharKey('a'), ScanKey(kKeyF1)});
    console_->PushKey(ScanKey(kKeyDown));  // ends the wait
    console_->PushKey(CharKey('z'));       // for the next reader
    ASSERT_TRUE(KeyPressed());             // typed ahead: waiting at once
    WaitForKey();
    EXPECT_EQ(ReadKey(), 'z');
    EXPECT_EQ(console_->ScriptLeft(), 0u);
}

TEST_F(ScreenWindows, ErrorBeepSleepsOnTheConsoleAndLetsNoKeyArrive) {
    // The tones pause on the console, not on the wall clock: the headless console
    // counts both 30 ms, and the key after the beep still comes only when the program
    // waits, so a "press any key" after the beep does not swallow it.
    SetBellFunction([] {});
    console_->PushKey(CharKey('x'));
    const long slept = console_->SleptMilliseconds();
    const int tones = ToneCount();
    ErrorBeep();
    SetBellFunction(nullptr);
    EXPECT_EQ(ToneCount() - tones, 2);
    EXPECT_EQ(console_->SleptMilliseconds() - slept, 60);
    EXPECT_EQ(console_->PausedMilliseconds(), 0);
    EXPECT_FALSE(KeyPressed());
    EXPECT_EQ(ReadKey(), 'x');
}

TEST_F(ScreenWindows, ExtendedKeysComeAsZeroThenScanCode) {
    console_->PushKey(ScanKey(kKeyIns, true));
    console_->PushKey(CharKey(kKeyEnter));
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), kKeyIns);
    EXPECT_TRUE(ShiftPressed());
    EXPECT_EQ(ReadKey(), kKeyEnter);
    EXPECT_FALSE(ShiftPressed());
    console_->PushCodes({0, kKeyUp, 'a'});
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_EQ(ReadKey(), kKeyUp);
    EXPECT_FALSE(KeyPressed()) << "the next key comes only when the program waits";
    EXPECT_EQ(ReadKey(), 'a');
    EXPECT_THROW(ReadKey(), NoKeyboardError);
}

}  // namespace
}  // namespace mardun::testing
