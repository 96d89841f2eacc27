// The error window of a CSV export whose file could not be created. The export itself
// has written the log line.
#include "core/config.h"
#include "mainscreen/export_menu.h"
#include "platform/error_text.h"
#include "platform/sound.h"
#include "screen/windows.h"

namespace mardun {

void ShowCsvErrorWindow(const std::string& file, int error) {
    OpenCenteredWindow(75, 6, 0, Config.ColorWarn, "[Fehler]");
    WriteCentered(2, file, Config.ColorWarn);
    GotoXY(2, 3);
    SetCurrentAttr(Config.ColorWarnHi);
    WriteText(SystemErrorText(error));
    ErrorBeep();
    WaitForKey();
    CloseWindow();
}

}  // namespace mardun
