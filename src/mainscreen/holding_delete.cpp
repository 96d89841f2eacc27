#include "mainscreen/holding_delete.h"

#include <string>
#include <vector>

#include "core/config.h"
#include "core/cp850.h"
#include "core/depot_store.h"
#include "core/text.h"
#include "links/wget_cmd.h"
#include "mainscreen/dialog_keys.h"
#include "screen/windows.h"

namespace mardun {

bool ConfirmHoldingDelete(int pos) {
    const TAktie& a = Holding(pos);
    const std::string shown = Trim((a.WKN + " " + a.Name).substr(0, 19));

    OpenCenteredWindow(51, 4, 0, Config.ColorWarn, Cp("[Aktie löschen]"));
    const std::string before = Cp("Aktie »");
    const std::string after = Cp("« löschen?  [J/N]");
    int x = 5;
    WriteXY(x, 2, before, Config.ColorWarn);
    x += static_cast<int>(before.size());
    WriteXY(x, 2, shown, Config.ColorWarnHi);
    x += static_cast<int>(shown.size());
    WriteXY(x, 2, after, Config.ColorWarn);

    DialogKey key;
    do {
        key = ReadDialogKey();
    } while (!key.Is('J') && !key.Is('N') && !key.Is(27));
    CloseWindow();
    return key.Is('J');
}

void RemoveHolding(int pos) {
    SetStatus(pos, kStatusDeleted, true);
    EraseHolding(pos);
    WriteWGetCmd();  // saves the depot first
}

}  // namespace mardun
