// The confirmation after an export: the file's full name for two seconds.
#include "mainscreen/saved_message.h"

#include "core/config.h"
#include "core/file_text.h"
#include "mainscreen/export_menu.h"
#include "platform/cp850.h"
#include "screen/windows.h"

namespace mardun {

void ShowSavedMessage(const std::string& file) {
    OpenCenteredWindow(75, 4, 0, Config.ColorWarn, "");
    WriteCentered(2, Cp("Datei »") + ShownFileName(file) + Cp("« gespeichert"), Config.ColorWarn);
    Delay(2000);
    CloseWindow();
}

}  // namespace mardun
