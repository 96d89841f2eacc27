#pragma once
// The error window: a message in the warning colour, the error signal and a wait for
// any key.
#include <initializer_list>
#include <string>
#include <string_view>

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
// closes the window again.
void ShowErrorWindow(int width, int height, std::string_view title,
                     std::initializer_list<ErrorLine> lines);

}  // namespace mardun
