/*
 * Asks before a holding is deleted, then drops it from the list and saves; asking first is left to
 * the caller.
 */
#include "mainscreen/holding_delete.h"

#include <string>
#include <vector>

#include "core/config.h"
#include "core/depot_store.h"
#include "core/strings.h"
#include "mainscreen/depot_switch.h"
#include "platform/cp850.h"
#include "screen/windows.h"
#include "screen/yes_no_question.h"

namespace mardun {

bool ConfirmHoldingDelete(int pos) {
    const TAktie& a = Holding(pos);
    // Cutting to 19 characters keeps the question at 43 characters in the 51-wide window.
    const std::string shown = Trim((a.WKN + " " + a.Name).substr(0, 19));

    return AskYesNo(51, Cp("[Aktie löschen]"), 5, Cp("Aktie »"), shown, Cp("« löschen?  [J/N]"));
}

void RemoveHolding(int pos) {
    // Marked before erasing, while pos still names this holding.
    SetStatus(pos, kStatusDeleted, true);
    EraseHolding(pos);
    SaveAndWriteCommandFile();
}

}  // namespace mardun
