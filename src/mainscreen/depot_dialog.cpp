#include "mainscreen/depot_dialog.h"

#include <string>

#include "core/config.h"
#include "core/cp850.h"
#include "core/depot_store.h"
#include "mainscreen/dialog_keys.h"
#include "screen/windows.h"

namespace mardun {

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
