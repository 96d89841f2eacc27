/*
 * Asks for a target depot by a single digit and puts the holding there. A move rewrites the depot
 * number in the holding itself, a copy appends a second record, and saving is left to the caller.
 * Esc and a refused target both return false before a holding is touched.
 */
#include "mainscreen/move_copy_dialog.h"

#include "core/config.h"
#include "core/depot_store.h"
#include "mainscreen/depot_list.h"
#include "platform/cp850.h"
#include "platform/sound.h"
#include "screen/error_window.h"
#include "screen/key_reader.h"
#include "screen/windows.h"

namespace mardun {
namespace {

void ShowMoveCopyError(bool move) {
    ShowErrorWindow(
        55, 5, "[Aktie verschieben/kopieren - Fehler]",
        {{1, move ? "Aktie kann nicht in das gleiche oder ein" : "Aktie kann nicht in ein", true},
         {2, move ? "unbekanntes Depot verschoben werden!" : "unbekanntes Depot kopiert werden!",
          true},
         {4, "Weiter mit beliebiger Taste"}});
}

}  // namespace

bool MoveCopyDialog(int pos, bool move) {
    OpenCenteredWindow(45, 12, 0, Config.ColorKaufen, "[Aktie verschieben/kopieren]");
    WriteXY(2, 11, "1..9", Config.ColorKaufenHi);
    WriteXY(8, 11, move ? "verschieben" : "kopieren", Config.ColorKaufen);  // move / copy
    WriteXY(20, 11, "Esc", Config.ColorKaufenHi);
    WriteXY(25, 11, "abbrechen", Config.ColorKaufen);
    ListDepots();

    // Single keys, nothing thrown away: a digit typed quickly still counts.
    Key key;
    do {
        key = ReadKeyPress(Letters::kUpperCase, TypeAhead::kKeep);
    } while (!key.Is(27) && !(key.ch >= '1' && key.ch <= '9'));
    CloseWindow();
    if (key.Is(27)) return false;

    const int target = key.ch - '0';
    // Only a move refuses the current depot: with depot 3 open, key 3 copies but does not move.
    if (!DepotExists(target) || (move && target == CurrentDepot)) {
        ShowMoveCopyError(move);
        return false;
    }
    if (move) {
        Holding(pos).Depot = target;
    } else {
        // The depot number is changed in a local copy, so the original stays in its own depot.
        TAktie copy = Holding(pos);
        copy.Depot = target;
        AppendHolding(copy);
    }
    return true;
}

}  // namespace mardun
