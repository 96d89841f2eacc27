/*
 * Draws one numbered row per depot slot and can be called again after names change.
 */
#include "mainscreen/depot_list.h"

#include "core/config.h"
#include "core/depot_store.h"
#include "core/number_text.h"
#include "screen/windows.h"

namespace mardun {

void ListDepots() {
    for (int i = 1; i <= kDepotCount; ++i) {
        // Blanks remnants of a longer earlier name.
        WriteXY(2, i, RepeatChar(' ', 43), Config.ColorKaufenHi);
        WriteXY(2, i, IntText(i), Config.ColorKaufenHi);
        WriteXY(4, i, DepotName(i), Config.ColorKaufen);
    }
}

}  // namespace mardun
