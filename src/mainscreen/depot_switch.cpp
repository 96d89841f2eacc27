// Changing the depot in memory: the commands that switch depots save the one they
// leave, load the next and put it into the configured order.
#include "mainscreen/depot_switch.h"

#include "core/depot_store.h"
#include "core/sorting.h"
#include "links/wget_cmd.h"

namespace mardun {

int NextExistingDepot(int step) {
    int d = CurrentDepot;
    for (int tries = 0; tries < kDepotCount; ++tries) {
        d += step;
        if (d < 1) d = kDepotCount;
        if (d > kDepotCount) d = 1;
        if (DepotExists(d)) return d;
    }
    return CurrentDepot;
}

bool SwitchToDepot(int d) {
    if (!SaveDepot()) return false;
    ReadAktien(d);
    ApplySortSetting();
    return true;
}

void SaveAndWriteCommandFile() {
    // The command file's writer saves once more; that second save is cheap, and a
    // depot that cannot be saved gets its window once, not twice.
    if (SaveDepot()) WriteWGetCmd();
}

void SaveAndReloadDepot() {
    SwitchToDepot(CurrentDepot);
}

RedrawSet AfterDepotDialog(const DepotChoice& choice) {
    if (choice.deleted) {
        // The deletion saved and loaded depot 1 already; a save here would be of the
        // same records again.
        ReadAktien(choice.chosen != 0 ? choice.chosen : CurrentDepot);
        ApplySortSetting();
        return kRedrawDepot;
    }
    if (choice.chosen != 0 && choice.chosen != CurrentDepot) {
        return SwitchToDepot(choice.chosen) ? kRedrawDepot : kRedrawDetails;
    }
    // Its name may have changed.
    return kRedrawDetails;
}

}  // namespace mardun
