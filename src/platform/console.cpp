/*
 * Keeps the screen as a buffer of cells, drawn on by absolute runs or by cursor text inside an
 * output window. Drawing changes the buffer and bumps generation_; Flush or Repaint then hands it
 * to the back end through Present, and a key read flushes first unless half a key is still
 * pending. The mutex is not recursive: Present and the methods named Locked run with it held and
 * must not call public methods that take it. The rest keeps the one active console, the resize
 * setting and the choice of chart characters.
 */
#include "platform/console.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/cp850.h"
#include "platform/headless_console.h"

namespace mardun {
namespace {

// Code page 437 box-drawing and block cells 0xB0..0xDF, for frames.
constexpr std::array<char32_t, 48> kCp437Boxes = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
};

struct ResizeSetting {
    std::atomic<ResizeHandler> handler{nullptr};
    std::atomic<int> min_cols{1};
    std::atomic<int> min_rows{1};
};

ResizeSetting& Resizing() {
    static ResizeSetting setting;
    return setting;
}

std::unique_ptr<Console>& ConsoleSlot() {
    static std::unique_ptr<Console> console;
    return console;
}

}  // namespace

// A byte that does not fit its set falls through to code page 850: a block cell holding 0 or 9, or
// a frame byte outside 0xB0..0xDF. Frame byte 0xC4 reads entry 20 of the table.
char32_t CellGlyph(const Cell& cell) {
    if (cell.glyphs == Glyphs::kBraille) return U'\u2800' + cell.ch;
    if (cell.glyphs == Glyphs::kBlocks && cell.ch >= 1 && cell.ch <= 8) {
        return U'\u2580' + cell.ch;
    }
    if (cell.glyphs == Glyphs::kCp437Box && cell.ch >= 0xB0 && cell.ch <= 0xDF) {
        return kCp437Boxes[cell.ch - 0xB0];
    }
    return Cp850ToUnicode(cell.ch);
}

// The order of the members in the class matters: cells_ and window_ are sized from cols_ and
// rows_, which must be clamped by then. A size of 0 becomes 1, 300 becomes 255.
Console::Console(int cols, int rows)
    : cols_(std::clamp(cols, 1, 255)),
      rows_(std::clamp(rows, 1, 255)),
      cells_(static_cast<std::size_t>(cols_ * rows_)),
      window_{1, 1, cols_, rows_} {}

Console::~Console() = default;

int Console::Cols() const {
    std::lock_guard lock(mutex_);
    return cols_;
}

int Console::Rows() const {
    std::lock_guard lock(mutex_);
    return rows_;
}

// Window and cursor start afresh because their old places may lie outside the new size, and Index
// checks nothing. The hook comes last, so the back end finds the new state complete.
void Console::Resize(int cols, int rows) {
    std::lock_guard lock(mutex_);
    cols_ = std::clamp(cols, 1, 255);
    rows_ = std::clamp(rows, 1, 255);
    cells_.assign(static_cast<std::size_t>(cols_ * rows_), Cell{});
    window_ = ScreenRect{1, 1, cols_, rows_};
    cursor_col_ = 1;
    cursor_row_ = 1;
    ++generation_;
    ResizedLocked();
}

bool Console::OnScreen(int col, int row) const {
    return col >= 1 && col <= cols_ && row >= 1 && row <= rows_;
}

// A start beyond the right edge wraps to column 1: on 80 columns, a run at column 85 begins in
// column 1 of the next row, not column 5. Cells left of column 1 are skipped but still use up
// their entry in cells.
void Console::WriteCells(int col, int row, const Cell* cells, int count) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count; ++i, ++col) {
        if (col > cols_) {
            col = 1;
            ++row;
        }
        if (row > rows_) break;
        if (OnScreen(col, row)) cells_[Index(col, row)] = cells[i];
    }
    ++generation_;
}

void Console::WriteText(int col, int row, std::string_view text, std::uint8_t attr) {
    std::vector<Cell> run;
    run.reserve(text.size());
    for (char c : text) run.push_back(Cell{static_cast<std::uint8_t>(c), attr, Glyphs::kCp850});
    WriteCells(col, row, run.data(), static_cast<int>(run.size()));
}

// Cells off the screen leave no gap in out: a run of 5 from column -1 gives 3 cells, those of
// columns 1 to 3.
int Console::ReadCells(int col, int row, Cell* out, int count) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (int i = 0; i < count; ++i, ++col) {
        if (col > cols_) {
            col = 1;
            ++row;
        }
        if (row > rows_) break;
        if (OnScreen(col, row)) out[n++] = cells_[Index(col, row)];
    }
    return n;
}

// The buffer is made for the whole count, then cut to what lay on the screen; a negative count
// gives an empty run.
std::vector<Cell> Console::ReadRun(int col, int row, int count) const {
    std::vector<Cell> run(static_cast<std::size_t>(std::max(count, 0)));
    run.resize(static_cast<std::size_t>(ReadCells(col, row, run.data(), count)));
    return run;
}

Cell Console::CellAt(int col, int row) const {
    std::lock_guard lock(mutex_);
    return OnScreen(col, row) ? cells_[Index(col, row)] : Cell{};
}

void Console::SetAttrs(int col, int row, int count, std::uint8_t attr) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count; ++i, ++col) {
        if (col > cols_) {
            col = 1;
            ++row;
        }
        if (row > rows_) break;
        if (OnScreen(col, row)) cells_[Index(col, row)].attr = attr;
    }
    ++generation_;
}

// The same mask applied twice gives the old attributes back, so a mark can be removed without
// having saved them.
void Console::XorAttrs(int col, int row, int count, std::uint8_t mask) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count; ++i, ++col) {
        if (col > cols_) {
            col = 1;
            ++row;
        }
        if (row > rows_) break;
        if (OnScreen(col, row)) cells_[Index(col, row)].attr ^= mask;
    }
    ++generation_;
}

std::uint8_t Console::Attr() const {
    std::lock_guard lock(mutex_);
    return attr_;
}

void Console::SetAttr(std::uint8_t attr) {
    std::lock_guard lock(mutex_);
    attr_ = attr;
}

ScreenRect Console::Window() const {
    std::lock_guard lock(mutex_);
    return window_;
}

// An ignored rectangle leaves the old window and cursor alone. The window thus stays inside the
// screen and at least one cell in size, which the unchecked Index calls of the text output rely
// on.
void Console::SetWindow(const ScreenRect& window) {
    std::lock_guard lock(mutex_);
    ScreenRect w{std::max(window.left, 1), std::max(window.top, 1), std::min(window.right, cols_),
                 std::min(window.bottom, rows_)};
    if (w.left > w.right || w.top > w.bottom) return;
    window_ = w;
    cursor_col_ = w.left;
    cursor_row_ = w.top;
    ++generation_;
}

void Console::GotoXY(int x, int y) {
    std::lock_guard lock(mutex_);
    if (x < 1 || y < 1 || x > window_.Width() || y > window_.Height()) return;
    // With the window's left edge at 10, x = 5 is absolute column 14; WhereX turns it back as 14 -
    // 10 + 1.
    cursor_col_ = window_.left + x - 1;
    cursor_row_ = window_.top + y - 1;
    ++generation_;
}

int Console::WhereX() const {
    std::lock_guard lock(mutex_);
    return cursor_col_ - window_.left + 1;
}

int Console::WhereY() const {
    std::lock_guard lock(mutex_);
    return cursor_row_ - window_.top + 1;
}

int Console::CursorCol() const {
    std::lock_guard lock(mutex_);
    return cursor_col_;
}

int Console::CursorRow() const {
    std::lock_guard lock(mutex_);
    return cursor_row_;
}

void Console::FillRowLocked(int row, int left, int right) {
    for (int c = left; c <= right; ++c) cells_[Index(c, row)] = Cell{' ', attr_, Glyphs::kCp850};
}

void Console::MoveRowLocked(int from_row, int to_row) {
    std::copy_n(cells_.begin() + Index(window_.left, from_row), window_.Width(),
                cells_.begin() + Index(window_.left, to_row));
}

void Console::ScrollWindowUpLocked() {
    // From top to bottom, so that a row is read before it is overwritten. A window of one row has
    // nothing to move and is only blanked.
    for (int r = window_.top; r < window_.bottom; ++r) MoveRowLocked(r + 1, r);
    FillRowLocked(window_.bottom, window_.left, window_.right);
}

// The cursor steps on right after a character, so it stays on a cell of the window, and a
// character put in the lower right cell scrolls the window at once. A line feed keeps the column;
// only CR goes back to the left edge.
void Console::PutCharLocked(std::uint8_t ch) {
    switch (ch) {
        case 8:
            if (cursor_col_ > window_.left) --cursor_col_;
            return;
        case 13:
            cursor_col_ = window_.left;
            return;
        case 10:
            if (cursor_row_ < window_.bottom) {
                ++cursor_row_;
            } else {
                ScrollWindowUpLocked();
            }
            return;
        default:
            break;
    }
    cells_[Index(cursor_col_, cursor_row_)] = Cell{ch, attr_, Glyphs::kCp850};
    if (cursor_col_ < window_.right) {
        ++cursor_col_;
        return;
    }
    cursor_col_ = window_.left;
    if (cursor_row_ < window_.bottom) {
        ++cursor_row_;
    } else {
        ScrollWindowUpLocked();
    }
}

void Console::Write(std::string_view text) {
    std::lock_guard lock(mutex_);
    for (char c : text) PutCharLocked(static_cast<std::uint8_t>(c));
    ++generation_;
}

void Console::ClrScr() {
    std::lock_guard lock(mutex_);
    for (int r = window_.top; r <= window_.bottom; ++r)
        FillRowLocked(r, window_.left, window_.right);
    cursor_col_ = window_.left;
    cursor_row_ = window_.top;
    ++generation_;
}

void Console::ClrEol() {
    std::lock_guard lock(mutex_);
    FillRowLocked(cursor_row_, cursor_col_, window_.right);
    ++generation_;
}

void Console::InsLine() {
    std::lock_guard lock(mutex_);
    // From bottom to top, the opposite of DelLine: going down would copy the cursor's row into
    // every row below it.
    for (int r = window_.bottom; r > cursor_row_; --r) MoveRowLocked(r - 1, r);
    FillRowLocked(cursor_row_, window_.left, window_.right);
    ++generation_;
}

void Console::DelLine() {
    std::lock_guard lock(mutex_);
    for (int r = cursor_row_; r < window_.bottom; ++r) MoveRowLocked(r + 1, r);
    FillRowLocked(window_.bottom, window_.left, window_.right);
    ++generation_;
}

void Console::SetCursorShape(int first, int last) {
    std::lock_guard lock(mutex_);
    // Both conditions are needed: (32, 0) hides the cursor, while (13, 12) is stored as given and
    // stays visible.
    if (first > last && (first & 0x20) != 0) {
        shape_ = CursorShape{first, last, false};
    } else {
        shape_ = CursorShape{first, last, true};
    }
    ++generation_;
}

CursorShape Console::GetCursorShape() const {
    std::lock_guard lock(mutex_);
    return shape_;
}

// The quit signal comes before a pending code, so a loop that only polls for keys ends too.
bool Console::KeyPressed() {
    if (const int sig = PendingQuitSignal(); sig != 0) throw QuitRequest{sig};
    if (!pending_codes_.empty()) return true;
    Flush();
    return KeyWaiting();
}

int Console::ReadKey() {
    if (const int sig = PendingQuitSignal(); sig != 0) throw QuitRequest{sig};
    if (!pending_codes_.empty()) {
        const int code = pending_codes_.front();
        pending_codes_.pop_front();
        return code;
    }
    Flush();
    const Key key = NextKey();
    shift_ = key.shift;
    // A character of 0 marks an extended key: its scan code is queued, and the next call returns
    // it without asking the back end or changing shift_.
    if (key.ch == 0) pending_codes_.push_back(key.scan);
    return key.ch;
}

void Console::Delay(int milliseconds) {
    Sleep(milliseconds);
}

void Console::Sleep(int milliseconds) {
    Flush();
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Console::Flush() {
    std::lock_guard lock(mutex_);
    ++flush_count_;
    // Present runs before the generations are made equal, so ScreenChangedLocked can still tell
    // the back end whether anything changed since the last time.
    Present(false);
    presented_generation_ = generation_;
}

void Console::Repaint() {
    std::lock_guard lock(mutex_);
    ++flush_count_;
    Present(true);
    presented_generation_ = generation_;
}

int Console::FlushCount() const {
    std::lock_guard lock(mutex_);
    return flush_count_;
}

void SetResizeHandler(ResizeHandler handler, int min_cols, int min_rows) {
    ResizeSetting& s = Resizing();
    // The limits go in first, so a reader that sees the new handler also sees the sizes that
    // belong to it.
    s.min_cols = min_cols;
    s.min_rows = min_rows;
    s.handler = handler;
}

ResizeHandler CurrentResizeHandler() {
    return Resizing().handler;
}

int ResizeMinCols() {
    return Resizing().min_cols;
}

int ResizeMinRows() {
    return Resizing().min_rows;
}

// The reference holds only until SetActiveConsole puts another console in the slot; fetch it again
// after that.
Console& ActiveConsole() {
    auto& slot = ConsoleSlot();
    if (!slot) slot = std::make_unique<HeadlessConsole>(80, 25);
    return *slot;
}

void SetActiveConsole(std::unique_ptr<Console> console) {
    auto& slot = ConsoleSlot();
    // The old console gives the terminal back before the assignment below destroys it.
    if (slot) slot->Restore();
    slot = std::move(console);
}

HeadlessConsole& UseHeadlessConsole(int cols, int rows) {
    auto console = std::make_unique<HeadlessConsole>(cols, rows);
    HeadlessConsole& ref = *console;
    SetActiveConsole(std::move(console));
    return ref;
}

void OpenProgramConsole() {
    if (!OpenTerminalConsole()) SetActiveConsole(std::make_unique<HeadlessConsole>(80, 25));
}

void RestoreConsole() {
    // Looks at the slot itself, since ActiveConsole would create a console just to restore it.
    auto& slot = ConsoleSlot();
    if (slot) slot->Restore();
}

void GiveWayToTerminal() {
    ::sched_yield();
}

}  // namespace mardun

namespace mardun {

// LC_ALL=C beats LANG=de_DE.UTF-8 and gives ASCII. An empty LC_ALL is passed over, so with
// LC_CTYPE unset the same LANG counts and gives braille on an xterm.
ChartGlyphs ChooseChartGlyphs(const char* lc_all, const char* lc_ctype, const char* lang,
                              const char* term) {
    // The first of the three that is set names the character set, as setlocale reads them.
    const char* locale = "";
    for (const char* v : {lc_all, lc_ctype, lang}) {
        if (v != nullptr && *v != '\0') {
            locale = v;
            break;
        }
    }
    std::string lower;
    for (const char* p = locale; *p != '\0'; ++p) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    const bool utf8 =
        lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    const std::string_view t = term != nullptr ? term : "";
    // Searching from position 0 tests only the beginning: vt100 and vt220 match, xvt does not. The
    // character set is asked first, so a Linux console without UTF-8 gets ASCII, not blocks.
    if (!utf8 || t.rfind("vt", 0) == 0 || t == "dumb") return ChartGlyphs::kAscii;
    if (t == "linux") return ChartGlyphs::kBlocks;
    return ChartGlyphs::kBraille;
}

ChartGlyphs TerminalChartGlyphs() {
    return ChooseChartGlyphs(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"),
                             std::getenv("TERM"));
}

}  // namespace mardun
