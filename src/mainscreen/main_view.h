#pragma once
// The main screen's view state and its drawing operations. The key loop owns
// MainView and lends it to the dialogs, which change it and ask for redraws.
#include <cstdint>

namespace mardun {

struct MainViewState {
    std::int32_t ListBottom = 0;    // last row of the upper frame: ScreenRows - 12
    std::int32_t CurrentIndex = 1;  // holding under the bar (1-based)
    std::int32_t BarRow = 1;        // list row of the bar (1-based)
    std::int32_t TopIndex = 1;      // holding on the first list row
    std::int32_t LastIndex = 0;     // holding on the last filled list row
    std::int32_t DetailIndex = 0;   // holding shown in the detail panel; 0 = none

    // Rows of the list area: ListBottom - 3 (10 on a 25-row screen).
    std::int32_t ListRows() const { return ListBottom - 3; }
    // Back to the first holding with the bar on the first row.
    void ResetToTop() {
        CurrentIndex = 1;
        BarRow = 1;
    }
};

extern MainViewState MainView;

// From now on a terminal of a new size (80 x 18 or more) gets the main screen laid out
// for it, below the open windows (RedrawWholeMainScreen).
void FollowTerminalWithMainScreen();
// Header, ListBottom, list window, frames, list, totals and the clock; DetailIndex := 0.
void InitMainScreen();
// The whole main screen for the screen's size now, the current holding kept under the
// bar: layout, list, details and scroll markers (a new terminal size).
void RedrawWholeMainScreen();
// Clears the list area, draws holdings from 1 on and puts the bar on row 1.
void DrawHoldingList();
void DrawHoldingRow(int index, int row);
// The detail panel of holding index; for an index with no holding (an empty depot)
// the labels and the depot name only.
void DrawHoldingDetails(int index);
void DrawTotals();

// The selection bar on list row BarRow: applied twice it is gone again.
void ToggleBar();
// ▲ and ▼ on the left frame line while holdings lie above or below the list area.
void DrawScrollMarkers();
// The bar one holding down or up, scrolling the list area by one line at its edge.
// Nothing at the last or first holding.
void MoveBarDown();
void MoveBarUp();
// The bar onto holding index (cut to the list). A holding already in the list area
// only moves the bar; one below it is scrolled in to the last row, one above it to
// the first row, as the arrows leave it. Nothing without holdings.
void MoveBarTo(int index);

// Back to the start state (tests).
void ResetMainView();

}  // namespace mardun
