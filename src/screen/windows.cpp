/*
 * Draws a stack of framed, shadowed windows into the active console's cells and keeps what each
 * one covered. Opening saves the cells beneath, draws over them and makes the interior the output
 * window; closing writes the cells back, which is correct only for the top window, since its saved
 * cells include parts of the windows below. Screen size, stack, cursor shape and painter live in
 * one shared state that InitWindows fills from the console before other calls rely on it. After a
 * change of size, ResizeScreen unwinds the stack in memory and builds it up again at shifted
 * positions.
 */
#include "screen/windows.h"

#include <algorithm>
#include <array>

#include "core/config.h"
#include "screen/clock.h"

namespace mardun {
namespace {

// The defaults hold until InitWindows reads the real values. cols and rows are copies of the
// console's size, and original is what CloseWindow goes back to once the stack is empty.
struct WindowState {
    int cols = 80;
    int rows = 25;
    ScreenRect original{1, 1, 80, 25};
    std::vector<SavedWindow> stack;
    int remembered_shape = 12 * 256 + 13;  // cursor shape for CursorOn
    ScreenPainter painter = nullptr;
};

// A function-local static is built on the first call, so use from another file's static
// initialisers does not depend on initialisation order.
WindowState& State() {
    static WindowState state;
    return state;
}

// Frame characters: upper left, upper right, lower left, lower right, horizontal,
// vertical; code page 437 box cells.
constexpr std::array<std::array<std::uint8_t, 6>, 4> kFrameStyles = {{
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
}};

bool OnScreen(int col, int row) {
    return col >= 1 && row >= 1 && col <= ScreenCols() && row <= ScreenRows();
}

void PutCell(int col, int row, const Cell& cell) {
    if (OnScreen(col, row)) ActiveConsole().WriteCells(col, row, &cell, 1);
}

// Cells of one row from left to right that lie on the screen: the first column and
// how many. Count 0 when none do.
std::pair<int, int> VisibleSpan(int left, int right, int row) {
    // A row off the screen gives count 0, which callers must test before they index cells or
    // write.
    if (row < 1 || row > ScreenRows()) return {left, 0};
    const int from = std::max(left, 1);
    const int to = std::min(right, ScreenCols());
    // On 80 columns, 78..85 gives {78, 3} and -2..5 gives {1, 5}. A span wholly to one side would
    // come out negative and is raised to 0.
    return {from, std::max(to - from + 1, 0)};
}

// The frame takes one cell on each side: columns 10..20 leave 11..19. A frame less than three
// cells wide or high yields an inverted rectangle.
ScreenRect Interior(const SavedWindow& w) {
    return ScreenRect{w.left + 1, w.top + 1, w.right - 1, w.bottom - 1};
}

// Reads the cells under a window, its frame and its shadow into w.cells.
void SaveUnder(SavedWindow& w) {
    // One more than the frame's own width, for the shadow column: a frame on columns 10..20 saves
    // 12 cells per row, columns 10..21. The height gains the shadow row in the same way.
    const int width = w.right - w.left + 2;
    const int height = w.bottom - w.top + 2;
    // The buffer has the full size even when the window hangs off the screen, so the row stride
    // stays width; cells off the screen keep their default value. Inverted edges give an empty
    // buffer, not a huge one.
    w.cells.assign(static_cast<std::size_t>(std::max(width, 0) * std::max(height, 0)), Cell{});
    for (int r = 0; r < height; ++r) {
        const auto [from, count] = VisibleSpan(w.left, w.right + 1, w.top + r);
        if (count > 0) {
            // from - w.left skips the cells cut off at the left: with left = -1 reading starts at
            // column 1, at offset 2 of the row.
            ActiveConsole().ReadCells(from, w.top + r, &w.cells[r * width + (from - w.left)],
                                      count);
        }
    }
}

// The shadow keeps the characters and greys them, one cell at a time.
void DrawShadow(const SavedWindow& w) {
    Console& console = ActiveConsole();
    auto shade = [&console](int col, int row) {
        if (OnScreen(col, row)) console.SetAttrs(col, row, 1, 0x07);
    };
    // The shadow lies one cell right and one down. Both loops reach the corner (right + 1, bottom
    // + 1), which does no harm because the attribute is set, not combined.
    for (int col = w.left; col <= w.right; ++col) shade(col + 1, w.bottom + 1);
    for (int row = w.top; row <= w.bottom; ++row) shade(w.right + 1, row + 1);
}

// A shift that keeps first..last (and the shadow cell after last) within 1..size as
// far as it goes; the start stays on the screen when the window is larger than it.
int ShiftOnto(int first, int last, int size) {
    // Window 70..85 on 80 columns shifts by -6 to 64..79, with the shadow in column 80.
    int shift = 0;
    if (last + 1 > size) shift = size - (last + 1);
    // Tested second so that the start wins: 1..90 on 80 columns would first shift by -11, and this
    // puts it back to 0.
    if (first + shift < 1) shift = 1 - first;
    return shift;
}

}  // namespace

int ScreenCols() {
    return State().cols;
}
int ScreenRows() {
    return State().rows;
}

ScreenRect OutputWindow() {
    return ActiveConsole().Window();
}
void SetOutputWindow(const ScreenRect& window) {
    ActiveConsole().SetWindow(window);
}
ScreenRect OriginalWindow() {
    return State().original;
}

std::uint8_t CurrentAttr() {
    return ActiveConsole().Attr();
}
void SetCurrentAttr(std::uint8_t attr) {
    ActiveConsole().SetAttr(attr);
}

const std::vector<SavedWindow>& WindowStack() {
    return State().stack;
}

void InitWindows() {
    WindowState& s = State();
    Console& console = ActiveConsole();
    // Drops the windows without writing back the cells they covered.
    s.stack.clear();
    s.cols = console.Cols();
    s.rows = console.Rows();
    s.original = console.Window();
    // Remembered here so that CursorOn has a shape to return to even if CursorOff has not run yet.
    const CursorShape shape = console.GetCursorShape();
    s.remembered_shape = shape.first * 256 + shape.last;
}

void OpenWindow(int left, int top, int right, int bottom, std::uint8_t attr,
                std::string_view title) {
    WindowState& s = State();
    Console& console = ActiveConsole();
    // Only the first window records this. For later ones the output window is the interior of the
    // window below, which CloseWindow works out from the stack.
    if (s.stack.empty()) s.original = console.Window();
    console.SetWindow(ScreenRect{1, 1, s.cols, s.rows});

    // The window, its frame and its shadow: one run per row.
    SavedWindow saved{left, top, right, bottom, {}};
    // Must come before the frame and shadow are drawn, or CloseWindow would put back parts of this
    // window.
    SaveUnder(saved);
    s.stack.push_back(std::move(saved));

    // DrawFrame takes its colour from the current attribute, so this has to be set first.
    console.SetAttr(attr);
    DrawFrame(3, left, top, right, bottom);
    if (!title.empty()) {
        // With left 10, right 50 and a title of 10 characters this is 10 + 20 - 5 = 25.
        const int col = left + (right - left) / 2 - static_cast<int>(title.size()) / 2;
        WriteAt(col, top, title, attr);
    }

    DrawShadow(s.stack.back());

    // An interior needs at least one cell each way: columns 10..12 leave column 11, 10..11 leave
    // nothing.
    if (left + 1 <= right - 1 && top + 1 <= bottom - 1) {
        console.SetWindow(Interior(s.stack.back()));
    }
    console.SetAttr(attr);
    console.ClrScr();
}

void OpenCenteredWindow(int width, int height, int top, std::uint8_t attr, std::string_view title) {
    // width and height are distances between the edges, so the frame covers one cell more: width
    // 40 on 80 columns gives left 20 and right 60, 41 columns.
    const int left = ScreenCols() / 2 - width / 2;
    const int t = top != 0 ? top : ScreenRows() / 2 - height / 2;
    OpenWindow(left, t, left + width, t + height, attr, title);
    // Set after OpenWindow because that call pushes the entry. ResizeScreen reads the flag to
    // decide whether the window moves vertically.
    State().stack.back().centred_rows = top == 0;
}

void CloseWindow() {
    WindowState& s = State();
    if (s.stack.empty()) return;
    Console& console = ActiveConsole();
    const SavedWindow& w = s.stack.back();
    const int width = w.right - w.left + 2;
    const int height = w.bottom - w.top + 2;
    // Uses the same stride and clipping as SaveUnder, so each cell returns to where it was read.
    for (int r = 0; r < height; ++r) {
        const auto [from, count] = VisibleSpan(w.left, w.right + 1, w.top + r);
        if (count > 0) {
            console.WriteCells(from, w.top + r, &w.cells[r * width + (from - w.left)], count);
        }
    }
    // A window over the top line gives back the time it covered: the clock's text
    // now, not the one of the moment the window opened.
    const bool over_clock = w.top <= 1;
    // w refers to the entry removed here and must not be used afterwards, which is why the clock
    // test comes before it.
    s.stack.pop_back();
    console.SetWindow(s.stack.empty() ? s.original : Interior(s.stack.back()));
    if (over_clock) RedrawClock();
}

void FollowTerminalSize(ScreenPainter painter, int min_cols, int min_rows) {
    State().painter = painter;
    // Without a painter the handler is removed too, so the null painter branch in ResizeScreen
    // serves direct calls.
    SetResizeHandler(painter != nullptr ? ResizeScreen : nullptr, min_cols, min_rows);
}

// Three stages whose order matters: read and unwind the old screen, resize and draw the base, then
// place the windows again from the bottom up.
void ResizeScreen(int cols, int rows) {
    WindowState& s = State();
    Console& console = ActiveConsole();
    const int old_cols = s.cols;
    const int old_rows = s.rows;

    // The old screen, and from it what each window shows (frame and interior): the
    // screen as it was with the windows above it closed again. What is left at the
    // end is what lies below all windows.
    std::vector<Cell> screen(static_cast<std::size_t>(old_cols * old_rows));
    // Has to happen before console.Resize, while the old cells can still be read.
    console.ReadCells(1, 1, screen.data(), static_cast<int>(screen.size()));
    auto old_cell = [&](int col, int row) -> Cell* {
        if (col < 1 || row < 1 || col > old_cols || row > old_rows) return nullptr;
        return &screen[static_cast<std::size_t>((row - 1) * old_cols + (col - 1))];
    };
    std::vector<std::vector<Cell>> shown(s.stack.size());
    // Goes from the top window down, since a lower window is fully visible only after those above
    // are peeled off. The test j-- > 0 lets the unsigned index run down to 0 and skips an empty
    // stack.
    for (std::size_t j = s.stack.size(); j-- > 0;) {
        const SavedWindow& w = s.stack[j];
        for (int row = w.top; row <= w.bottom; ++row) {
            for (int col = w.left; col <= w.right; ++col) {
                const Cell* c = old_cell(col, row);
                // Cells off the old screen are stored as blanks to keep a fixed stride of right -
                // left + 1 per row.
                shown[j].push_back(c != nullptr ? *c : Cell{});
            }
        }
        const int width = w.right - w.left + 2;
        // Puts back the saved cells including the shadow row and column, so the next window down
        // is seen unshaded.
        for (int row = w.top; row <= w.bottom + 1; ++row) {
            for (int col = w.left; col <= w.right + 1; ++col) {
                if (Cell* c = old_cell(col, row)) {
                    *c = w.cells[static_cast<std::size_t>((row - w.top) * width + (col - w.left))];
                }
            }
        }
    }
    const ScreenRect window = console.Window();
    // Kept relative to the output window because that window may move: cursor column 15 with left
    // edge 11 becomes 5.
    const int cursor_x = console.CursorCol() - window.left + 1;
    const int cursor_y = console.CursorRow() - window.top + 1;
    const std::uint8_t attr = console.Attr();

    console.Resize(cols, rows);
    // Taken from the console rather than from the arguments, and before the painter runs, so
    // ScreenCols and ScreenRows already give it the new size.
    s.cols = console.Cols();
    s.rows = console.Rows();
    s.original = ScreenRect{1, 1, s.cols, s.rows};
    if (s.painter != nullptr) {
        s.painter();
    } else {
        for (int row = 1; row <= std::min(old_rows, s.rows); ++row) {
            // Copies the part common to both sizes: from 80 to 100 columns, 80 cells per row are
            // written.
            console.WriteCells(1, row, old_cell(1, row), std::min(old_cols, s.cols));
        }
    }
    if (s.stack.empty()) return;  // the painter left the screen as it wants it
    // Whatever output window the painter has set is the one to return to when the last window
    // closes.
    s.original = console.Window();

    // Bottom up, so that SaveUnder for each window picks up the ones already placed beneath it.
    for (std::size_t j = 0; j < s.stack.size(); ++j) {
        SavedWindow& w = s.stack[j];
        // The halves are taken separately to match OpenCenteredWindow: from 80 to 95 columns the
        // shift is 47 - 40 = 7, so a window of width 40 goes from left 20 to 27, where it would
        // open now.
        int dx = s.cols / 2 - old_cols / 2;
        int dy = w.centred_rows ? s.rows / 2 - old_rows / 2 : 0;
        dx += ShiftOnto(w.left + dx, w.right + dx, s.cols);
        dy += ShiftOnto(w.top + dy, w.bottom + dy, s.rows);
        w.left += dx;
        w.right += dx;
        w.top += dy;
        w.bottom += dy;
        // Runs at the new position but before the contents are written, as in OpenWindow.
        SaveUnder(w);
        // The stride of shown, without the shadow column that SaveUnder counts.
        const int width = w.right - w.left + 1;
        for (int row = w.top; row <= w.bottom; ++row) {
            const auto [from, count] = VisibleSpan(w.left, w.right, row);
            if (count > 0) {
                console.WriteCells(
                    from, row,
                    &shown[j][static_cast<std::size_t>((row - w.top) * width + (from - w.left))],
                    count);
            }
        }
        // Shaded anew, since shown holds no shadow cells and different characters may lie there
        // now.
        DrawShadow(w);
    }
    const SavedWindow& top = s.stack.back();
    if (top.left + 1 <= top.right - 1 && top.top + 1 <= top.bottom - 1) {
        console.SetWindow(Interior(top));
    }
    // Relative to the output window, so it follows SetWindow.
    console.GotoXY(cursor_x, cursor_y);
    console.SetAttr(attr);
}

void DrawFrame(int style, int left, int top, int right, int bottom) {
    // An unknown style draws nothing; the check also guards the table index.
    if (style < 1 || style > 4) return;
    const auto& ch = kFrameStyles[static_cast<std::size_t>(style - 1)];
    const std::uint8_t attr = CurrentAttr();
    auto cell = [attr](std::uint8_t c) { return Cell{c, attr, Glyphs::kCp437Box}; };
    for (int row : {top, bottom}) {
        // The horizontal lines leave out the corner columns, which are written last.
        const auto [from, count] = VisibleSpan(left + 1, right - 1, row);
        if (count > 0) {
            const std::vector<Cell> line(static_cast<std::size_t>(count), cell(ch[4]));
            ActiveConsole().WriteCells(from, row, line.data(), count);
        }
    }
    for (int row = top + 1; row <= bottom - 1; ++row) {
        PutCell(left, row, cell(ch[5]));
        PutCell(right, row, cell(ch[5]));
    }
    PutCell(left, top, cell(ch[0]));
    PutCell(right, top, cell(ch[1]));
    PutCell(left, bottom, cell(ch[2]));
    PutCell(right, bottom, cell(ch[3]));
}

void WriteAt(int col, int row, std::string_view text, std::uint8_t attr) {
    ActiveConsole().WriteText(col, row, text, attr);
}

void WriteXY(int x, int y, std::string_view text, std::uint8_t attr) {
    const ScreenRect w = OutputWindow();
    // Relative (1, 1) is the window's first cell, hence the -1: x 1 with left edge 11 is column
    // 11.
    WriteAt(x + w.left - 1, y + w.top - 1, text, attr);
}

void WriteCentered(int y, std::string_view text, std::uint8_t attr) {
    const int w = OutputWindow().Width();
    // For w = 20 a text of 19 characters is cut to its last 18.
    if (static_cast<int>(text.size()) >= w - 1) {
        const auto keep = static_cast<std::size_t>(std::max(w - 2, 0));
        text.remove_prefix(text.size() - std::min(keep, text.size()));
    }
    // For w = 39 the middle is column 20, and a text of 5 starts at 18 and ends at 22. An even w
    // takes the column left of the middle.
    const int x = ((w - 1) / 2 + 1) - static_cast<int>(text.size()) / 2;
    WriteXY(x, y, text, attr);
}

void WriteHotText(int x, int y, std::string_view text, std::uint8_t hot_attr) {
    const std::uint8_t normal = CurrentAttr();
    std::vector<Cell> run;
    run.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Looks one character ahead: "D^atei" shows a hot D and a normal "atei". A "^" with no
        // character before it is shown like any other.
        const bool hot = i + 1 < text.size() && text[i + 1] == '^';
        run.push_back(
            Cell{static_cast<std::uint8_t>(text[i]), hot ? hot_attr : normal, Glyphs::kCp850});
        if (hot) ++i;
    }
    const ScreenRect w = OutputWindow();
    ActiveConsole().WriteCells(x + w.left - 1, y + w.top - 1, run.data(),
                               static_cast<int>(run.size()));
}

std::string ReadScreenText(int x, int y, int count) {
    const ScreenRect w = OutputWindow();
    std::string text;
    for (const Cell& c : ActiveConsole().ReadRun(x + w.left - 1, y + w.top - 1, count)) {
        text += static_cast<char>(c.ch);
    }
    return text;
}

std::string RepeatChar(char ch, int count) {
    // A negative count gives an empty string; cast directly it would become a huge size.
    return std::string(static_cast<std::size_t>(std::max(count, 0)), ch);
}

void InvertBar(int x, int y, int count) {
    const ScreenRect w = OutputWindow();
    ActiveConsole().XorAttrs(x + w.left - 1, y + w.top - 1, count, Config.ColorInvers);
}

void CursorOff() {
    const CursorShape shape = ActiveConsole().GetCursorShape();
    // A second call in a row must not overwrite the remembered shape with the hidden one. One
    // CursorOn therefore undoes several CursorOff calls.
    if (!shape.visible) return;
    State().remembered_shape = shape.first * 256 + shape.last;
    SetCursorShape(0x20, 0);
}

void CursorOn() {
    if (ActiveConsole().GetCursorShape().visible) return;
    const int shape = State().remembered_shape;
    // Undoes the packing: 12 * 256 + 13 = 3085 splits into 12 and 13.
    SetCursorShape(shape / 256, shape % 256);
}

void SetCursorShape(int first, int last) {
    ActiveConsole().SetCursorShape(first, last);
}

bool ShiftPressed() {
    return ActiveConsole().ShiftPressed();
}

// The first drain keeps an earlier keystroke from dismissing the message. The last one removes the
// second code of a key that arrives as 0 and a scan code, which the next reader would take for a
// key of its own.
void WaitForKey() {
    Console& console = ActiveConsole();
    while (console.KeyPressed()) console.ReadKey();
    // Blocks in the console's key wait rather than polling: no wake-ups while the
    // message stands.
    console.ReadKey();
    while (console.KeyPressed()) console.ReadKey();
}

// The functions from here on pass straight to the console and look it up on each call, so they
// follow a change of the active console.
void GotoXY(int x, int y) {
    ActiveConsole().GotoXY(x, y);
}
int WhereX() {
    return ActiveConsole().WhereX();
}
int WhereY() {
    return ActiveConsole().WhereY();
}
void WriteText(std::string_view text) {
    // Write works at the cursor, unlike the console's WriteText behind WriteAt, which takes an
    // absolute position.
    ActiveConsole().Write(text);
}
void ClrScr() {
    ActiveConsole().ClrScr();
}
void ClrEol() {
    ActiveConsole().ClrEol();
}
void InsLine() {
    ActiveConsole().InsLine();
}
void DelLine() {
    ActiveConsole().DelLine();
}
bool KeyPressed() {
    return ActiveConsole().KeyPressed();
}
int ReadKey() {
    return ActiveConsole().ReadKey();
}
void Delay(int milliseconds) {
    ActiveConsole().Delay(milliseconds);
}
void FlushScreen() {
    ActiveConsole().Flush();
}

}  // namespace mardun
