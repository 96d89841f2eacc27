#pragma once
// The character-cell console every screen of the program draws on. The cell buffer
// here is the truth: windows write and read it, tests compare it, and the terminal
// back end brings the real terminal up to date from it (only the changed cells)
// before the program waits for a key and after each clock tick.
//
// Two back ends: the terminal (ncurses, started lazily at the first flush or key
// read, so that a run that never opens the screen leaves the terminal alone) and the
// headless console (cells in memory, keys from a script) for tests and for runs whose
// standard output is not a terminal.
//
// One mutex guards the cells, the cursor and every terminal update: the clock thread
// writes its cells and flushes while the main thread draws.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace mardun {

// How a cell's byte is shown. Frames are drawn with the box characters of code page
// 437, whose bytes mean other characters in code page 850 for styles 2 and 4. Charts
// need characters no code page holds: a braille cell's byte is its eight dot bits
// (U+2800 + byte), a block cell's byte 1..8 the height of a lower block (U+2581..U+2588).
enum class Glyphs : std::uint8_t { kCp850 = 0, kCp437Box = 1, kBraille = 2, kBlocks = 3 };

// What the user's terminal can show of the chart glyphs: braille dots where its locale
// speaks UTF-8, the lower blocks on the Linux console (whose fonts hold those but no
// braille), plain ASCII where the locale is no UTF-8 one or the terminal is a VT100.
enum class ChartGlyphs : std::uint8_t { kBraille, kBlocks, kAscii };
// The choice from the environment (LC_ALL, LC_CTYPE, LANG, TERM).
ChartGlyphs TerminalChartGlyphs();
// The same choice from given values (empty: not set), for the tests.
ChartGlyphs ChooseChartGlyphs(const char* lc_all, const char* lc_ctype, const char* lang,
                              const char* term);

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    Glyphs glyphs = Glyphs::kCp850;

    friend bool operator==(const Cell&, const Cell&) = default;
};

// The Unicode character a cell shows.
char32_t CellGlyph(const Cell& cell);

// A rectangle of absolute screen cells, 1-based, edges included.
struct ScreenRect {
    int left = 1;
    int top = 1;
    int right = 80;
    int bottom = 25;

    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The text cursor: first and last scan line of the cell, and whether it shows.
struct CursorShape {
    int first = 12;
    int last = 13;
    bool visible = true;

    friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

class Console {
  public:
    Console(int cols, int rows);
    virtual ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    int Cols() const;
    int Rows() const;
    // A new size: every cell blank (attribute 0x07), the output window the whole
    // screen, the cursor in its upper left cell. The caller draws the screen anew.
    void Resize(int cols, int rows);

    // --- Cells, absolute positions. A run that passes the end of a row goes on at
    // the start of the next; cells past the screen's last cell are dropped.
    void WriteCells(int col, int row, const Cell* cells, int count);
    // Characters of text in code page 850, every cell with attr.
    void WriteText(int col, int row, std::string_view text, std::uint8_t attr);
    // Reads count cells; returns how many lay on the screen (those come first).
    int ReadCells(int col, int row, Cell* out, int count) const;
    std::vector<Cell> ReadRun(int col, int row, int count) const;
    // A blank cell in attribute 0x07 outside the screen.
    Cell CellAt(int col, int row) const;
    // Sets (or XORs) the attribute of count cells, characters unchanged.
    void SetAttrs(int col, int row, int count, std::uint8_t attr);
    void XorAttrs(int col, int row, int count, std::uint8_t mask);

    // --- Current attribute and output window of the text services below.
    std::uint8_t Attr() const;
    void SetAttr(std::uint8_t attr);
    ScreenRect Window() const;
    // The rectangle is cut to the screen; one that is empty then is ignored. The
    // cursor goes to the window's upper left cell.
    void SetWindow(const ScreenRect& window);

    // --- Cursor and text output, relative to the output window.
    void GotoXY(int x, int y);  // ignored outside the window
    int WhereX() const;
    int WhereY() const;
    // Writes text at the cursor in the current attribute. BS moves left (not past
    // the window's edge), CR to the window's left edge, LF a row down; the last
    // column wraps; leaving the window at the bottom scrolls it up.
    void Write(std::string_view text);
    void ClrScr();  // blanks in the current attribute, cursor to (1, 1)
    void ClrEol();
    void InsLine();
    void DelLine();

    // first > last with bit 0x20 in first hides the cursor, as the PC console does.
    void SetCursorShape(int first, int last);
    CursorShape GetCursorShape() const;
    // Absolute cursor cell (the terminal puts its cursor there).
    int CursorCol() const;
    int CursorRow() const;

    // --- Keyboard. Main thread only.
    bool KeyPressed();
    // One code: a character, or 0 followed by a scan code on the next call.
    int ReadKey();
    // Shift state that came with the last key read.
    bool ShiftPressed() const { return shift_; }
    // Sleeps; the terminal shows the screen first.
    virtual void Delay(int milliseconds);
    // Sleeps without a look at the keyboard (the length of a tone): a key typed in the
    // meantime waits for the next read. The terminal shows the screen first.
    virtual void Sleep(int milliseconds);

    // --- Display.
    // Brings the display up to date with the cells (terminal only).
    void Flush();
    // Flush, but the whole screen is sent again.
    void Repaint();
    // Gives the terminal to another program (the online run); the next flush or key
    // read takes it back and repaints the whole screen.
    virtual void Suspend() {}
    // Gives the terminal back for good: normal screen, cursor, modes. Idempotent.
    virtual void Restore() {}
    // Number of times the cells were handed to the display (tests and benchmarks).
    int FlushCount() const;

  protected:
    // Back-end hooks. Present runs under the lock.
    virtual void Present(bool whole) { (void)whole; }
    // The cells took a new size (under the lock).
    virtual void ResizedLocked() {}
    virtual bool KeyWaiting() = 0;
    virtual Key NextKey() = 0;  // blocks until a key is there

    const std::vector<Cell>& CellsLocked() const { return cells_; }
    int ColsLocked() const { return cols_; }
    int RowsLocked() const { return rows_; }
    int CursorColLocked() const { return cursor_col_; }
    int CursorRowLocked() const { return cursor_row_; }
    CursorShape ShapeLocked() const { return shape_; }
    std::mutex& Mutex() const { return mutex_; }
    bool ScreenChangedLocked() const { return generation_ != presented_generation_; }

  private:
    int Index(int col, int row) const { return (row - 1) * cols_ + (col - 1); }
    bool OnScreen(int col, int row) const;
    void ScrollWindowUpLocked();
    void FillRowLocked(int row, int left, int right);
    void MoveRowLocked(int from_row, int to_row);
    void PutCharLocked(std::uint8_t ch);

    int cols_;
    int rows_;
    mutable std::mutex mutex_;
    std::vector<Cell> cells_;
    std::uint8_t attr_ = 0x07;
    ScreenRect window_;
    int cursor_col_ = 1;  // absolute
    int cursor_row_ = 1;
    CursorShape shape_;
    std::uint64_t generation_ = 1;  // bumped on every change that the display must show
    std::uint64_t presented_generation_ = 0;
    int flush_count_ = 0;

    // Keys: the second code of an extended key waits here.
    std::deque<int> pending_codes_;
    bool shift_ = false;

    friend class ConsoleTestAccess;
};

// What the screen does when the terminal takes a new size of at least min_cols ×
// min_rows: handler(cols, rows) lays it out anew for that size (on the main thread,
// in the key wait). A terminal smaller than that shows "Fenster zu klein" until it is
// large enough again. Without a handler (nullptr) the cells keep their size, and a
// terminal smaller than they are shows "Fenster zu klein".
using ResizeHandler = void (*)(int cols, int rows);
void SetResizeHandler(ResizeHandler handler, int min_cols, int min_rows);
ResizeHandler CurrentResizeHandler();
// The smallest terminal the handler lays out for.
int ResizeMinCols();
int ResizeMinRows();

// The console the program draws on. Without one set, a headless 80 × 25 console.
Console& ActiveConsole();
// Replaces the active console; the old one is restored and destroyed.
void SetActiveConsole(std::unique_ptr<Console> console);

class HeadlessConsole;
// A fresh headless console of the given size becomes the active one (tests).
HeadlessConsole& UseHeadlessConsole(int cols = 80, int rows = 25);

// A terminal console on standard input and output becomes the active one; its size
// is the terminal's now. False (and nothing changed) when either is not a terminal.
bool OpenTerminalConsole();

// The program's choice: the terminal when standard input and output are terminals,
// otherwise a headless 80 × 25 console (command-line exports from scripts and cron).
void OpenProgramConsole();

// Lets a waiting process have the processor before long work: on a busy or one-core
// machine the terminal that reads our output may wait on this core, and it would draw a
// frame just flushed only once our time slice ends (about 3 ms of the start's quote run).
void GiveWayToTerminal();

// Gives the terminal back (normal screen, visible cursor, cooked modes). Safe to
// call any number of times, also when no terminal was ever opened.
void RestoreConsole();

// Hang-up, termination and interrupt (SIGHUP, SIGTERM, SIGINT). While deferred (the
// full screen's run), the terminal's handler only notes the signal; the next key wait
// wakes up at once and throws QuitRequest, so the program ends
// on its main thread: saves, gives the terminal back, exits 128 + signal. Otherwise
// they end the program at once, with the terminal given back.
void DeferQuitSignals(bool on);
// The noted signal, or 0.
int PendingQuitSignal();
// Notes sig as the signal handler does (tests, and a terminal that went away).
void NoteQuitSignal(int sig);

struct QuitRequest {
    int signal;
};

// Thrown when a headless console is asked for a key and its script has none left:
// a headless run has no keyboard to wait for.
class NoKeyboardError : public std::runtime_error {
  public:
    NoKeyboardError() : std::runtime_error("keine Tastatur: Tastenskript zu Ende") {}
};

}  // namespace mardun
