#include "mainscreen/depot_dialog.h"

#include <string>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/number_text.h"
#include "core/strings.h"
#include "mainscreen/depot_list.h"
#include "mainscreen/dialog_keys.h"
#include "platform/cp850.h"
#include "platform/keys.h"
#include "platform/sound.h"
#include "screen/line_editor.h"
#include "screen/windows.h"

namespace mardun {

namespace {

constexpr int kNameCol = 4;
constexpr int kNameWidth = 40;

void ShowDepot1Error() {
    OpenCenteredWindow(37, 2, 0, Config.ColorWarn, "");
    WriteXY(2, 1, Cp("Depot 1 kann nicht gelöscht werden"), Config.ColorWarn);
    ErrorBeep();
    WaitForKey();
    CloseWindow();
}

// Enter on row r: the name of depot r in the line editor. A name is taken when the
// field is left as a form field is left; Esc, Ctrl-Enter and Alt-S keep the old one.
void EditDepotName(int r) {
    const std::string result = EditField(kNameCol, r, Config.FieldColor, kNameWidth, false);
    const char how = result.empty() ? '\0' : result.back();
    if (how == 13 || how == 9 || how == 15) {
        std::string name = Trim(result.substr(0, result.size() - 1));
        if (name.empty()) name = "Depot " + IntText(r);
        DepotName(r) = name;  // naming an empty slot creates the depot
    }
    WriteXY(kNameCol, r, RepeatChar(' ', kNameWidth), Config.ColorKaufen);
    WriteXY(kNameCol, r, DepotName(r), Config.ColorKaufen);
}

}  // namespace

bool DepotDialog() {
    OpenCenteredWindow(45, 13, 0, Config.ColorKaufen, Cp("[Depot auswählen]"));
    WriteXY(2, 11, "Enter", Config.ColorKaufenHi);
    WriteXY(8, 11, Cp("ändern/eingeben"), Config.ColorKaufen);  // change/enter
    WriteXY(25, 11, "1..9", Config.ColorKaufenHi);
    WriteXY(30, 11, Cp("übernehmen"), Config.ColorKaufen);  // take over
    WriteXY(2, 12, "\x18\x19", Config.ColorKaufenHi);
    WriteXY(8, 12, Cp("auswählen"), Config.ColorKaufen);  // select
    WriteXY(25, 12, "Entf", Config.ColorKaufenHi);
    WriteXY(30, 12, Cp("löschen"), Config.ColorKaufen);  // delete
    ListDepots();

    bool deleted = false;
    int r = 1;
    InvertBar(kNameCol, r, kNameWidth);
    for (;;) {
        const DialogKey key = ReadDialogKey();
        if (key.Is(27)) break;
        if (key.Is(13)) {
            EditDepotName(r);
            InvertBar(kNameCol, r, kNameWidth);
        } else if (key.ch >= '1' && key.ch <= '9') {
            const int d = key.ch - '0';
            if (DepotExists(d)) {
                CurrentDepot = d;
                break;
            }
        } else if (key.IsScan(kKeyDown) || key.IsScan(kKeyUp)) {
            const int next = r + (key.IsScan(kKeyDown) ? 1 : -1);
            if (next >= 1 && next <= kDepotCount) {
                InvertBar(kNameCol, r, kNameWidth);
                r = next;
                InvertBar(kNameCol, r, kNameWidth);
            }
        } else if (key.IsScan(kKeyDel)) {
            if (r == 1) {
                ShowDepot1Error();
            } else if (DepotExists(r) && ConfirmDepotDelete(r)) {
                DeleteDepot(r);
                deleted = true;
                ListDepots();
                r = 1;
                InvertBar(kNameCol, r, kNameWidth);
            }
        }
    }
    CloseWindow();
    return deleted;
}

bool ConfirmDepotDelete(int k) {
    OpenCenteredWindow(66, 4, 0, Config.ColorWarn, Cp("[Depot löschen]"));
    const std::string before = Cp("Depot »");
    const std::string& name = DepotName(k);
    int x = 2;
    WriteXY(x, 2, before, Config.ColorWarn);
    x += static_cast<int>(before.size());
    WriteXY(x, 2, name, Config.ColorWarnHi);
    x += static_cast<int>(name.size());
    WriteXY(x, 2, Cp("« löschen? [J/N]"), Config.ColorWarn);

    DialogKey key;
    do {
        key = ReadDialogKey();
    } while (!key.Is('J') && !key.Is('N') && !key.Is(27));
    CloseWindow();
    return key.Is('J');
}

void DeleteDepot(int k) {
    // The holdings in memory may hold changes not saved yet; they go to the file
    // before it is rewritten without depot k.
    SaveDepot();
    ReadAktien(k);
    for (int i = 1; i <= HoldingCount(); ++i) SetStatus(i, kStatusDeleted, true);
    SaveDepot();
    DepotName(k).clear();
    ReadAktien(1);
}

}  // namespace mardun
