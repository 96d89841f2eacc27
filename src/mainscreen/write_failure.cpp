#include "mainscreen/write_failure.h"

#include <algorithm>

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

// A long path keeps its end, where the file's own name is.
std::string Fitted(const std::string& text) {
    const std::string shown = PrintableText(text);
    if (shown.size() <= kTextWidth) return shown;
    return "..." + shown.substr(shown.size() - (kTextWidth - 3));
}

}  // namespace

bool AskRetryFailedSave(const std::string& file, int error_number) {
    OpenCenteredWindow(kWindowWidth, 6, 0, Config.ColorWarn, "[Fehler]");
    WriteCentered(1, Cp("Speichern fehlgeschlagen:"), Config.ColorWarn);
    WriteCentered(2, Fitted(file), Config.ColorWarn);
    WriteCentered(3, Fitted(SystemErrorText(error_number)), Config.ColorWarnHi);
    SetCurrentAttr(Config.ColorWarn);
    WriteHotText(25, 5, "[W^]iederholen  [A^]bbrechen", Config.ColorWarnHi);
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
