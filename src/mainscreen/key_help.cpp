// The key help (F1), drawn from the main screen's key table so that it always names
// the commands the loop really has.
#include "mainscreen/key_help.h"

#include <algorithm>
#include <vector>

#include "core/config.h"
#include "mainscreen/main_loop.h"
#include "platform/cp850.h"
#include "platform/keys.h"
#include "screen/key_reader.h"
#include "screen/windows.h"

namespace mardun {
namespace {

constexpr int kWidth = 50;

std::vector<const KeyCommand*> HelpLines() {
    std::vector<const KeyCommand*> lines;
    for (const KeyCommand& command : MainKeyTable()) {
        if (!command.help_text.empty()) lines.push_back(&command);
    }
    return lines;
}

// The lines from first on, as many as the window holds, with a marker where the list
// goes on above or below.
void DrawHelp(const std::vector<const KeyCommand*>& lines, int first, int rows) {
    const int count = static_cast<int>(lines.size());
    for (int r = 1; r <= rows; ++r) {
        const KeyCommand& command = *lines[static_cast<std::size_t>(first + r - 1)];
        WriteXY(2, r, std::string(kWidth - 3, ' '), Config.ColorKaufen);
        WriteXY(2, r, command.help_key, Config.ColorKaufenHi);
        WriteXY(9, r, command.help_text, Config.ColorKaufen);
    }
    if (rows == count) return;
    WriteXY(kWidth - 2, 1, first > 0 ? Cp("▲") : " ", Config.ColorKaufenHi);
    WriteXY(kWidth - 2, rows, first + rows < count ? Cp("▼") : " ", Config.ColorKaufenHi);
}

// Rows of the window's interior on this screen: every line, or what fits below the
// clock's top line between the window's two frame lines.
int HelpRows(int lines) {
    return std::min(lines, ScreenRows() - 3);
}

}  // namespace

int KeyHelpHeight() {
    // The interior holds height - 1 rows.
    return HelpRows(static_cast<int>(HelpLines().size())) + 1;
}

void ShowKeyHelp() {
    const std::vector<const KeyCommand*> lines = HelpLines();
    const int count = static_cast<int>(lines.size());
    const int rows = HelpRows(count);
    // Centred when it shows the whole table; else from the second row to the last.
    OpenCenteredWindow(kWidth, rows + 1, rows == count ? 0 : 2, Config.ColorKaufen,
                       "[Tastaturbelegung]");
    int first = 0;
    for (;;) {
        DrawHelp(lines, first, rows);
        if (rows == count) {
            WaitForKey();
            break;
        }
        // On a screen too low for the whole table the arrows scroll it; any other key
        // closes it, as on a screen that shows it whole.
        const Key key = ReadKeyPress(Letters::kAsTyped, TypeAhead::kKeep);
        if (key.IsScan(kKeyUp) && first > 0) {
            --first;
        } else if (key.IsScan(kKeyDown) && first + rows < count) {
            ++first;
        } else if (key.IsScan(kKeyPageUp) || key.IsScan(kKeyHome)) {
            first = key.IsScan(kKeyHome) ? 0 : std::max(0, first - rows);
        } else if (key.IsScan(kKeyPageDown) || key.IsScan(kKeyEnd)) {
            first = key.IsScan(kKeyEnd) ? count - rows : std::min(count - rows, first + rows);
        } else if (!key.IsScan(kKeyUp) && !key.IsScan(kKeyDown)) {
            break;
        }
    }
    CloseWindow();
}

}  // namespace mardun
