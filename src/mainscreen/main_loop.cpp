#include "mainscreen/main_loop.h"

#include "core/config.h"
#include "core/depot_store.h"
#include "core/sorting.h"
#include "core/version.h"
#include "links/wget_cmd.h"
#include "mainscreen/account_window.h"
#include "mainscreen/chart_window.h"
#include "mainscreen/depot_dialog.h"
#include "mainscreen/depot_switch.h"
#include "mainscreen/dividend_dialog.h"
#include "mainscreen/export_menu.h"
#include "mainscreen/holding_delete.h"
#include "mainscreen/holding_dialog.h"
#include "mainscreen/import_dialog.h"
#include "mainscreen/info_window.h"
#include "mainscreen/key_help.h"
#include "mainscreen/main_view.h"
#include "mainscreen/move_copy_dialog.h"
#include "mainscreen/online_run.h"
#include "mainscreen/overview_window.h"
#include "mainscreen/sale_dialog.h"
#include "mainscreen/sort_menu.h"
#include "mainscreen/split_dialog.h"
#include "mainscreen/write_failure.h"
#include "platform/cp850.h"
#include "platform/keys.h"
#include "quotes/read_quotes.h"
#include "screen/error_window.h"
#include "screen/key_reader.h"
#include "screen/windows.h"

namespace mardun {
namespace {

// --- Commands on the current holding and the dialogs. Each handler says what its
// dialog changes on the screen.

// Enter: change the current holding. A form saved is in "Depot.Dat" at once; Esc
// gives the old values back, and then there is nothing to save.
RedrawSet ChangeHolding() {
    const AktieImage before = Holding(MainView.CurrentIndex).Encode();
    HoldingDialog(MainView.CurrentIndex);
    if (Holding(MainView.CurrentIndex).Encode() != before) SaveDepot();
    return kRedrawRow | kRedrawTotals | kRedrawDetails;
}

// Einfg (Ins): buy a holding. The new one stays last until the next sort, and the
// bar goes to it: the user sees at once what was bought.
RedrawSet BuyHolding() {
    if (!HoldingDialog(0)) return kRedrawNothing;  // nothing added
    SaveAndWriteCommandFile();                     // the new holding stays last
    RedrawMainScreen(kRedrawDepot);
    MoveBarTo(HoldingCount());
    return kRedrawNothing;  // the loop draws the details of the holding under the bar
}

// Entf (Del): delete the current holding after the question. Removing it rewrites
// the download command file, which saves the depot first.
RedrawSet DeleteHolding() {
    if (!ConfirmHoldingDelete(MainView.CurrentIndex)) return kRedrawNothing;
    RemoveHolding(MainView.CurrentIndex);
    return kRedrawDepot;
}

// D: the depot dialog; it may switch, create, rename or delete depots.
RedrawSet DepotCommand() {
    return AfterDepotDialog(DepotDialog());
}

// V and K: move or copy the current holding into another depot. The reload makes a
// moved holding vanish and a copy into this depot appear.
RedrawSet MoveOrCopy(bool move) {
    if (!MoveCopyDialog(MainView.CurrentIndex, move)) return kRedrawNothing;
    SaveAndReloadDepot();
    return kRedrawDepot;
}
RedrawSet MoveHolding() {
    return MoveOrCopy(true);
}
RedrawSet CopyHolding() {
    return MoveOrCopy(false);
}

// P: stock split of the current holding. Units and purchase price change, so the
// totals and the details are drawn again with the list.
RedrawSet SplitHolding() {
    if (!SplitDialog(MainView.CurrentIndex)) return kRedrawNothing;
    SaveDepot();
    return kRedrawDepot;
}

// I: info window on the current holding; it restores the screen itself.
RedrawSet ShowInfo() {
    InfoWindow(MainView.CurrentIndex);
    return kRedrawNothing;
}

// A and G book on units held. A watch-only line holds none: a line says so, where a
// beep alone would leave the user guessing.
bool HoldsUnits(const char* what) {
    const TAktie& a = Holding(MainView.CurrentIndex);
    if (!a.Beobachten && UnitsMillionths(a) > 0) return true;
    const std::string why = std::string(a.Beobachten ? "Beobachtete Aktie: k" : "K") + what;
    ShowErrorWindow(60, 4, "[Hinweis]", {{1, Cp(why), true}, {3, "Weiter mit beliebiger Taste"}});
    return false;
}

// A: sell the current holding or a part of it.
RedrawSet Sell() {
    return HoldsUnits("ein Bestand zum Verkaufen") ? SellHolding() : kRedrawNothing;
}

// G: book a dividend on the current holding.
RedrawSet Dividend() {
    return HoldsUnits("ein Bestand für eine Dividende") ? BookDividend() : kRedrawNothing;
}

// M: import a depot file; the dialog saves the depot and sorts it.
RedrawSet ImportDepot() {
    return ImportDialog() ? kRedrawDepot : kRedrawNothing;
}

// --- Commands of this screen.

RedrawSet ToggleDiscreet() {
    Config.DiskretMode = !Config.DiskretMode;
    return kRedrawDepot;
}

RedrawSet Export() {
    ExportMenu();
    return kRedrawNothing;
}

// A new order is saved: the file keeps the order the user sees.
RedrawSet Sort() {
    if (!SortMenu()) return kRedrawNothing;
    SaveDepot();
    return kRedrawList | kRedrawDetails;
}

// R: read the quote files again (Kurse: quotes).
RedrawSet RereadQuotes() {
    ReadQuotes();
    SaveAndReloadDepot();
    return kRedrawDepot;
}

// W: the run draws the whole screen itself, before the clock comes back.
RedrawSet Online() {
    OnlineRun();
    return kRedrawNothing;
}

RedrawSet KeyHelp() {
    ShowKeyHelp();
    return kRedrawNothing;
}

RedrawSet StepDepot(int step) {
    const int found = NextExistingDepot(step);
    if (found == CurrentDepot) return kRedrawNothing;
    SwitchToDepot(found);
    return kRedrawDepot;
}
RedrawSet PreviousDepot() {
    return StepDepot(-1);
}
RedrawSet NextDepot() {
    return StepDepot(+1);
}

RedrawSet Down() {
    MoveBarDown();
    return kRedrawNothing;
}
RedrawSet Up() {
    MoveBarUp();
    return kRedrawNothing;
}

// Bild auf/ab (PgUp/PgDn): a page of the list area; Pos1/Ende (Home/End): the
// first and the last holding.
RedrawSet PageDown() {
    MoveBarTo(MainView.CurrentIndex + MainView.ListRows());
    return kRedrawNothing;
}
RedrawSet PageUp() {
    MoveBarTo(MainView.CurrentIndex - MainView.ListRows());
    return kRedrawNothing;
}
RedrawSet FirstHolding() {
    MoveBarTo(1);
    return kRedrawNothing;
}
RedrawSet LastHolding() {
    MoveBarTo(HoldingCount());
    return kRedrawNothing;
}

// Alt-X: nothing is left unsaved without the user's word.
RedrawSet Leave() {
    return MayLeaveWithoutSave() ? kLeaveLoop : kRedrawNothing;
}

std::vector<KeyCommand> BuildKeyTable() {
    return {
        // The paging keys share the arrows' line: the help must fit an 18-row screen.
        {ScanKey(kKeyUp), false, Cp("↑↓"), Cp("Aktie auswählen, auch Bild↑↓ Pos1 Ende"), Up},
        {ScanKey(kKeyDown), false, "", "", Down},
        {ScanKey(kKeyPageUp), false, "", "", PageUp},
        {ScanKey(kKeyPageDown), false, "", "", PageDown},
        {ScanKey(kKeyHome), false, "", "", FirstHolding},
        {ScanKey(kKeyEnd), false, "", "", LastHolding},
        {ScanKey(kKeyIns), false, "Einfg", Cp("Aktie in's Depot aufnehmen"), BuyHolding},
        {ScanKey(kKeyDel), true, "Entf", Cp("Aktie aus dem Depot löschen"), DeleteHolding},
        {CharKey(kKeyEnter), true, "Enter", "Aktie bearbeiten", ChangeHolding},
        {CharKey('S'), false, "S", "Aktien sortieren", Sort},
        {CharKey('R'), false, "R", "Kurse neu einlesen", RereadQuotes},
        {CharKey('E'), false, "E", "Kurse/Depot exportieren", Export},
        {CharKey('D'), false, "D", Cp("Depot auswählen, anlegen, löschen"), DepotCommand},
        {ScanKey(kKeyLeft), false, Cp("←→"), Cp("Voriges,nächstes Depot auswählen"), PreviousDepot},
        {ScanKey(kKeyRight), false, "", "", NextDepot},
        {CharKey('V'), true, "V", "Aktie in anderes Depot verschieben", MoveHolding},
        {CharKey('K'), true, "K", "Aktie in anderes Depot kopieren", CopyHolding},
        {CharKey(kKeySpace), false, "Space", "Diskret an/aus (Schalter)", ToggleDiscreet},
        {CharKey('W'), false, "W", Cp("Kurse abrufen (Quellen: KURSQUELLE)"), Online},
        {CharKey('P'), true, "P", "Aktien-Split", SplitHolding},
        {CharKey('I'), true, "I C", "Aktien-Info (Rendite, Art), Kursverlauf", ShowInfo},
        {CharKey('C'), false, "", "", ShowChart},
        {CharKey('M'), false, "M", "Depot importieren", ImportDepot},
        {CharKey('A'), true, "A G", "Aktie verkaufen, Dividende buchen", Sell},
        {CharKey('G'), true, "", "", Dividend},
        {CharKey('B'), false, "B U", Cp("Buchungen/Steuern, Übersicht/Rendite"), ShowAccount},
        {CharKey('U'), false, "", "", ShowOverview},
        {ScanKey(kKeyAltX), false, "Alt-X", std::string("Mardun v") + VersionText + " beenden",
         Leave},
        {ScanKey(kKeyF1), false, "", "", KeyHelp},
    };
}

}  // namespace

const std::vector<KeyCommand>& MainKeyTable() {
    static const std::vector<KeyCommand> table = BuildKeyTable();
    return table;
}

void RedrawMainScreen(RedrawSet what) {
    MainViewState& v = MainView;
    if ((what & kRedrawScreen) != 0) InitMainScreen();
    if ((what & kRedrawList) != 0) {
        v.ResetToTop();
        DrawHoldingList();
    } else if ((what & kRedrawRow) != 0 && v.CurrentIndex <= HoldingCount()) {
        DrawHoldingRow(v.CurrentIndex, v.BarRow);
        ToggleBar();
    }
    if ((what & kRedrawTotals) != 0) DrawTotals();
    if ((what & kRedrawDetails) != 0) {
        DrawHoldingDetails(v.CurrentIndex);
        v.DetailIndex = v.CurrentIndex;
    }
}

void RunMainScreen() {
    InitMainScreen();
    const std::vector<KeyCommand>& table = MainKeyTable();
    for (;;) {
        DrawScrollMarkers();
        if (MainView.DetailIndex != MainView.CurrentIndex) {
            DrawHoldingDetails(MainView.CurrentIndex);
            MainView.DetailIndex = MainView.CurrentIndex;
        }
        // A key pressed twice by accident must not run a command twice.
        // No text is typed here, so an 8-bit character is an Alt key of a terminal
        // that sends Alt that way.
        const Key key = EightBitAltKey(ReadKeyPress(Letters::kUpperCase, TypeAhead::kDiscard));
        for (const KeyCommand& command : table) {
            // Shift plays no part here: Shift-Ins buys a holding as Ins does.
            if (!command.key.SameKey(key)) continue;
            if (command.needs_holding && HoldingCount() == 0) break;
            const RedrawSet changed = command.handler();
            if ((changed & kLeaveLoop) != 0) return;
            RedrawMainScreen(changed);
            break;
        }
    }
}

}  // namespace mardun
