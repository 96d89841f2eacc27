#include "mainscreen/export_menu.h"

#include <array>

#include "core/config.h"
#include "export/exports.h"
#include "mainscreen/main_loop.h"
#include "platform/cp850.h"
#include "platform/keys.h"
#include "screen/windows.h"

namespace mardun {
namespace {

// The menu lines, hot letters marked by a following "^", and their keys.
struct ExportChoice {
    const char* text;
    int key;
};
constexpr std::array<ExportChoice, 7> kChoices = {{
    {"A^SCII Textfile", 'A'},
    {"H^TML File", 'H'},
    {"L^iste", 'L'},
    {"I^mport File", 'I'},
    {"Im^port File diskret (Stück=1, Kaufkurs=Kurs)", 'M'},
    {"C^SV (z.B. StarCalc Import)", 'C'},
    {"E^s^c^ - zurück", kKeyEsc},
}};

bool IsChoice(int ch) {
    for (const ExportChoice& choice : kChoices) {
        if (choice.key == ch) return true;
    }
    return false;
}

// The menu window is still open when an export has written its file; it goes before
// the message comes, so the message stands over the main screen alone.
void Confirm(const ExportResult& result) {
    CloseWindow();
    if (result.Written()) ShowSavedMessage(result.file);
}

}  // namespace

void ExportMenu() {
    OpenCenteredWindow(50, 8, 0, Config.ColorKaufen, "[Kurse exportieren]");
    SetCurrentAttr(Config.ColorKaufen);
    for (std::size_t i = 0; i < kChoices.size(); ++i) {
        WriteHotText(2, static_cast<int>(i) + 1, Cp(kChoices[i].text), Config.ColorKaufenHi);
    }
    // Extended keys carry scan codes that look like letters (Up is 0x48, "H"); they
    // choose nothing.
    int ch = 0;
    do {
        ch = ReadMainKey(false).ch;
    } while (ch == 0 || !IsChoice(ch));

    switch (ch) {
        case 'A':
            Confirm(ExportText());
            break;
        case 'H':
            Confirm(ExportHTML());
            break;
        case 'L': {
            // The list's message comes in any case, as the command line's list does
            // without one.
            const ExportResult result = ExportList("");
            CloseWindow();
            ShowSavedMessage(result.file);
            break;
        }
        case 'I':
            Confirm(ExportImport(false));
            break;
        case 'M':
            Confirm(ExportImport(true));
            break;
        case 'C': {
            const ExportResult result = ExportCSV();
            CloseWindow();
            if (result.Written()) {
                ShowSavedMessage(result.file);
            } else {
                ShowCsvErrorWindow(result.file, result.error);
            }
            break;
        }
        default:
            CloseWindow();
            break;
    }
}

}  // namespace mardun
