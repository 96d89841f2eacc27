#pragma once
// The window layer: framed windows with title and drop shadow, stacked and closed
// again with the screen restored exactly; frames; texts written into cells with an
// attribute and read back; the text cursor; the wait for any key. Everything is drawn
// into the active console's cell grid (platform/console.h).
//
// Positions are 1-based. "Absolute" means screen cells; "relative" means the
// OutputWindow, whose upper left cell is (1, 1).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/keys.h"

namespace mardun {

// One open window: its frame rectangle and the cells it covered, frame and shadow
// included, (right − left + 2) × (bottom − top + 2) cells row after row.
struct SavedWindow {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::vector<Cell> cells;
    // Opened centred on the screen's rows: a new size centres it again.
    bool centred_rows = false;
};

// Screen size, taken by InitWindows.
int ScreenCols();
int ScreenRows();

// The rectangle (absolute) that relative positions, text output and clearing use.
ScreenRect OutputWindow();
void SetOutputWindow(const ScreenRect& window);
// The output window in force before the first window was opened.
ScreenRect OriginalWindow();

// The attribute of text output, clearing and DrawFrame. OpenWindow sets it and
// nothing here restores it.
std::uint8_t CurrentAttr();
void SetCurrentAttr(std::uint8_t attr);

// The open windows, last opened at the back.
const std::vector<SavedWindow>& WindowStack();

// Empty stack; ScreenCols and ScreenRows from the active console. Once at start (and
// in tests after UseHeadlessConsole).
void InitWindows();

// The screen follows the terminal: when the terminal takes a new size of at least
// min_cols × min_rows, ResizeScreen lays the screen out for it, with painter drawing
// what lies below the windows. nullptr: the screen keeps the size it has.
using ScreenPainter = void (*)();
void FollowTerminalSize(ScreenPainter painter, int min_cols, int min_rows);
// The screen at a new size: blank cells, the painter's screen (without one, what lay
// below the windows, as far as it fits), and every open window placed again on top,
// with what it showed: centred as it was (a window opened at a given top keeps that
// top), moved in as far as needed to stay on the screen. The cursor keeps its place
// in the top window.
void ResizeScreen(int cols, int rows);

// Saves the cells under the window and its shadow, draws a double frame in attr with
// the title on its top line, shadows it, makes the interior the output window and
// clears it in attr.
void OpenWindow(int left, int top, int right, int bottom, std::uint8_t attr,
                std::string_view title);
// A window of the given size centred on the screen; top 0 centres it vertically too.
void OpenCenteredWindow(int width, int height, int top, std::uint8_t attr, std::string_view title);
// Restores the cells under the top window; the output window becomes the interior of
// the window below, or the original one. Nothing happens on an empty stack.
void CloseWindow();

// Frame styles: 1 single, 2 single horizontal and double vertical, 3 double,
// 4 double horizontal and single vertical. In CurrentAttr; absolute; interior untouched.
void DrawFrame(int style, int left, int top, int right, int bottom);

// Text into consecutive cells from an absolute position, running on into the next
// row; the cursor does not move and the output window does not clip.
void WriteAt(int col, int row, std::string_view text, std::uint8_t attr);
// The same at a position relative to the output window.
void WriteXY(int x, int y, std::string_view text, std::uint8_t attr);
// Centred on row y of the output window; a text too wide loses characters at its start.
void WriteCentered(int y, std::string_view text, std::uint8_t attr);
// Menu text: a character followed by "^" is written in hot_attr (the "^" is not
// shown); everything else in CurrentAttr.
void WriteHotText(int x, int y, std::string_view text, std::uint8_t hot_attr);
// The characters of count cells from a relative position.
std::string ReadScreenText(int x, int y, int count);
std::string RepeatChar(char ch, int count);
// The selection bar: XORs COLORINVERS into count cells from (x, y); twice restores.
void InvertBar(int x, int y, int count);

void CursorOff();
void CursorOn();
// first > last with bit 0x20 set in first hides the cursor.
void SetCursorShape(int first, int last);
// Shift state that came with the last key (Shift-Ins is Ins with this true).
bool ShiftPressed();

// Throws away pending keys, waits for a key, throws that away too.
void WaitForKey();

// --- Console services relative to the output window.
void GotoXY(int x, int y);
int WhereX();
int WhereY();
// Text at the cursor in CurrentAttr; BS, CR and LF move the cursor; wraps and scrolls.
void WriteText(std::string_view text);
void ClrScr();
void ClrEol();
void InsLine();
void DelLine();
bool KeyPressed();
// One code: the character, or 0 and then the scan code (platform/keys.h).
int ReadKey();
void Delay(int milliseconds);
// Brings the terminal up to date now (reading a key and Delay do it anyway).
void FlushScreen();

}  // namespace mardun
