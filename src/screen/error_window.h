#pragma once
// The error window: a message in the warning colour, the error signal and a wait for
// any key.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace mardun {

// One line of an error window.
struct ErrorLine {
    int row;
    std::string text;          // code page 850
    bool highlighted = false;  // ColorWarnHi, else ColorWarn
    // 0: centred on the row; else written from this column on, running on within the
    // window as text at the cursor does.
    int col = 0;
};

// Opens a window of width × height centred on the screen in ColorWarn with the title
// (may be empty), writes the lines, sounds the error signal, waits for any key and
// closes the window again. A centred line wider than width − 4 is wrapped onto the rows
// below it (the window grows by them, later lines move down), never cut.
void ShowErrorWindow(int width, int height, std::string_view title,
                     std::initializer_list<ErrorLine> lines);

// The text in lines of at most width characters, broken at blanks; a word wider than
// a line is broken inside it.
std::vector<std::string> WrapText(std::string_view text, std::size_t width);

}  // namespace mardun
