#include "screen/error_window.h"

#include "core/config.h"
#include "platform/sound.h"
#include "screen/windows.h"

namespace mardun {

void ShowErrorWindow(int width, int height, std::string_view title,
                     std::initializer_list<ErrorLine> lines) {
    OpenCenteredWindow(width, height, 0, Config.ColorWarn, title);
    for (const ErrorLine& line : lines) {
        const std::uint8_t attr = line.highlighted ? Config.ColorWarnHi : Config.ColorWarn;
        if (line.col == 0) {
            WriteCentered(line.row, line.text, attr);
        } else {
            GotoXY(line.col, line.row);
            SetCurrentAttr(attr);
            WriteText(line.text);
        }
    }
    ErrorBeep();
    WaitForKey();
    CloseWindow();
}

}  // namespace mardun
