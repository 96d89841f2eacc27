#include "mainscreen/write_failure.h"

#include <algorithm>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/safe_text.h"
#include "core/write_report.h"
#include "platform/cp850.h"
#include "platform/error_text.h"
#include "platform/keys.h"
#include "platform/sound.h"
#include "screen/error_window.h"
#include "screen/key_reader.h"
#include "screen/windows.h"
#include "screen/yes_no_question.h"

namespace mardun {
namespace {

constexpr int kWindowWidth = 75;
// The longest text that fits between the frame's sides with a blank on each.
constexpr std::size_t kTextWidth = kWindowWidth - 4;

// A long path or system text is wrapped by the windows, never cut: the part cut off
// could be the file's own name. Only control bytes are made printable.
std::string Fitted(const std::string& text) {
    return PrintableText(text);
}

}  // namespace

bool AskRetryFailedSave(const std::string& file, int error_number) {
    const std::vector<std::string> name = WrapText(Fitted(file), kTextWidth);
    const std::vector<std::string> why =
        WrapText(Fitted(SystemErrorText(error_number)), kTextWidth);
    const int rows = static_cast<int>(name.size() + why.size());
    OpenCenteredWindow(kWindowWidth, 4 + rows, 0, Config.ColorWarn, "[Fehler]");
    WriteCentered(1, Cp("Speichern fehlgeschlagen:"), Config.ColorWarn);
    int row = 2;
    for (const std::string& line : name) WriteCentered(row++, line, Config.ColorWarn);
    for (const std::string& line : why) WriteCentered(row++, line, Config.ColorWarnHi);
    SetCurrentAttr(Config.ColorWarn);
    WriteHotText(25, row + 1, "[W^]iederholen  [A^]bbrechen", Config.ColorWarnHi);
    ErrorBeep();
    Key key;
    do {
        key = ReadKeyPress(Letters::kUpperCase, TypeAhead::kDiscard);
    } while (!key.Is('W') && !key.Is('A') && !key.Is(kKeyEsc));
    CloseWindow();
    return key.Is('W');
}

void GuardSavesWithRetryWindow() {
    SetSaveFailureHandler(AskRetryFailedSave);
    SetWriteFailureReporter(ShowWriteFailure);
}

void ShowWriteFailure(const std::string& file, int error_number) {
    ShowErrorWindow(kWindowWidth, 6, "[Fehler]",
                    {{1, Cp("Datei kann nicht geschrieben werden:")},
                     {2, Fitted(file)},
                     {3, Fitted(SystemErrorText(error_number)), true},
                     {5, "Weiter mit beliebiger Taste"}});
}

bool MayLeaveWithoutSave() {
    if (!UnsavedChanges()) return true;
    // The names first: they are small, and the depot's retry window may follow.
    if (SaveDepot() && WriteDepotNames()) return true;
    return AskYesNo(40, "[Fehler]", 3, "", "Ohne Speichern beenden? [J/N]", "");
}

void ShowReadOnlyNotice(const std::string& reason) {
    ShowErrorWindow(kWindowWidth, 4, "[Hinweis]",
                    {{1, Fitted("Nur lesen: " + reason), true},
                     {2, Cp("Änderungen können nicht gespeichert werden.")},
                     {3, "Weiter mit beliebiger Taste"}});
}

}  // namespace mardun
