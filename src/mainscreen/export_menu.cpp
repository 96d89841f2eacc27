#include "mainscreen/export_menu.h"

#include <array>

#include "core/config.h"
#include "export/exports.h"
#include "mainscreen/csv_error_window.h"
#include "mainscreen/main_loop.h"
#include "mainscreen/saved_message.h"
#include "mainscreen/write_failure.h"
#include "platform/cp850.h"
#include "platform/keys.h"
#include "screen/key_reader.h"
#include "screen/windows.h"

namespace mardun {
namespace {

// The menu window is still open when an export has written its file; it goes before
// the message comes, so the message stands over the main screen alone.
// A file that could not be written says so; the session goes on.
void Confirm(const ExportResult& result) {
    CloseWindow();
    if (result.Written()) {
        ShowSavedMessage(result.file);
    } else {
        ShowWriteFailure(result.file, result.error);
    }
}

void TextFile() {
    Confirm(ExportText());
}
void HtmlFile() {
    Confirm(ExportHTML());
}
void ListFile() {
    Confirm(ExportList(""));
}
void RecordFile() {
    Confirm(ExportImport(false));
}
void DiscreetRecordFile() {
    Confirm(ExportImport(true));
}
void CsvFile() {
    const ExportResult result = ExportCSV();
    CloseWindow();
    if (result.Written()) {
        ShowSavedMessage(result.file);
    } else {
        ShowCsvErrorWindow(result.file, result.error);
    }
}
void Back() {
    CloseWindow();
}

// The menu lines, hot letters marked by a following "^", with their keys and what
// each one does.
struct ExportChoice {
    int key;
    const char* text;
    void (*run)();
};
constexpr std::array<ExportChoice, 7> kChoices = {{
    {'A', "A^SCII Textfile", TextFile},
    {'H', "H^TML File", HtmlFile},
    {'L', "L^iste", ListFile},
    {'I', "I^mport File", RecordFile},
    {'M', "Im^port File diskret (Stück=1, Kaufkurs=Kurs)", DiscreetRecordFile},
    {'C', "C^SV (z.B. StarCalc Import)", CsvFile},
    {kKeyEsc, "E^s^c^ - zurück", Back},
}};

const ExportChoice* ChoiceOf(const Key& key) {
    for (const ExportChoice& choice : kChoices) {
        if (key.Is(choice.key)) return &choice;
    }
    return nullptr;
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
    const ExportChoice* choice = nullptr;
    while (choice == nullptr) {
        choice = ChoiceOf(ReadKeyPress(Letters::kUpperCase, TypeAhead::kKeep));
    }
    choice->run();
}

}  // namespace mardun
