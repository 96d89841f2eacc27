#include "mainscreen/depot_dialog.h"

#include <string>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/number_text.h"
#include "core/strings.h"
#include "mainscreen/depot_list.h"
#include "platform/cp850.h"
#include "platform/keys.h"
#include "screen/error_window.h"
#include "screen/key_reader.h"
#include "screen/line_editor.h"
#include "screen/windows.h"
#include "screen/yes_no_question.h"

namespace mardun {

namespace {

constexpr int kNameCol = 4;
constexpr int kNameWidth = 40;

void ShowDepot1Error() {
    ShowErrorWindow(37, 2, "", {{1, Cp("Depot 1 kann nicht gelöscht werden"), false, 2}});
}

// Enter on row r: the name of depot r in the line editor. A name is taken when the
// field is left as a form field is left; Esc, Ctrl-Enter and Alt-S keep the old one.
void EditDepotName(int r) {
    const EditResult result = EditField(kNameCol, r, Config.FieldColor, kNameWidth, false);
    if (!LeavesForm(result.outcome)) {
        std::string name = Trim(result.text);
        if (name.empty()) name = "Depot " + IntText(r);
        if (name != DepotName(r)) {
            DepotName(r) = name;  // naming an empty slot creates the depot
            WriteDepotNames();    // at once: a hang-up must not lose it
        }
    }
    WriteXY(kNameCol, r, RepeatChar(' ', kNameWidth), Config.ColorKaufen);
    WriteXY(kNameCol, r, DepotName(r), Config.ColorKaufen);
}

}  // namespace

DepotChoice DepotDialog() {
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

    DepotChoice choice;
    int r = 1;
    InvertBar(kNameCol, r, kNameWidth);
    for (;;) {
        const Key key = ReadKeyPress(Letters::kUpperCase, TypeAhead::kDiscard);
        if (key.Is(27)) break;
        if (key.Is(13)) {
            EditDepotName(r);
            InvertBar(kNameCol, r, kNameWidth);
        } else if (key.ch >= '1' && key.ch <= '9') {
            const int d = key.ch - '0';
            if (DepotExists(d)) {
                choice.chosen = d;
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
            } else if (DepotExists(r) && ConfirmDepotDelete(r) && DeleteDepot(r)) {
                choice.deleted = true;
                ListDepots();
                r = 1;
                InvertBar(kNameCol, r, kNameWidth);
            }
        }
    }
    CloseWindow();
    return choice;
}

bool ConfirmDepotDelete(int k) {
    return AskYesNo(66, Cp("[Depot löschen]"), 2, Cp("Depot »"), DepotName(k),
                    Cp("« löschen? [J/N]"));
}

bool DeleteDepot(int k) {
    // The holdings in memory may hold changes not saved yet; they go to the file
    // before it is rewritten without depot k. If they cannot, nothing is deleted and
    // they stay in memory.
    if (!SaveDepot()) return false;
    ReadAktien(k);
    for (int i = 1; i <= HoldingCount(); ++i) SetStatus(i, kStatusDeleted, true);
    // The name goes only with the holdings: a depot whose records are still in the
    // file keeps its name.
    if (SaveDepot()) {
        DepotName(k).clear();
        WriteDepotNames();
    }
    ReadAktien(1);
    return true;
}

}  // namespace mardun
