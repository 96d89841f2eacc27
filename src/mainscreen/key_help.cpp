// The key help (F1), drawn from the main screen's key table so that it always names
// the commands the loop really has.
#include "mainscreen/key_help.h"

#include "core/config.h"
#include "mainscreen/main_loop.h"
#include "screen/windows.h"

namespace mardun {

int KeyHelpHeight() {
    int lines = 0;
    for (const KeyCommand& command : MainKeyTable()) {
        if (!command.help_text.empty()) ++lines;
    }
    // The interior holds height - 1 rows.
    return lines + 1;
}

void ShowKeyHelp() {
    OpenCenteredWindow(50, KeyHelpHeight(), 0, Config.ColorKaufen, "[Tastaturbelegung]");
    int row = 0;
    for (const KeyCommand& command : MainKeyTable()) {
        if (command.help_text.empty()) continue;
        ++row;
        WriteXY(2, row, command.help_key, Config.ColorKaufenHi);
        WriteXY(9, row, command.help_text, Config.ColorKaufen);
    }
    WaitForKey();
    CloseWindow();
}

}  // namespace mardun
