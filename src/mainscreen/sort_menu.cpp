#include "mainscreen/sort_menu.h"

#include "core/config.h"
#include "core/depot_store.h"
#include "core/sorting.h"
#include "mainscreen/main_loop.h"
#include "platform/cp850.h"
#include "platform/keys.h"
#include "screen/key_reader.h"
#include "screen/windows.h"

namespace mardun {

bool SortMenu() {
    OpenCenteredWindow(30, 6, 0, Config.ColorKaufen, "[Aktien sortieren]");
    SetCurrentAttr(Config.ColorKaufen);
    // One line per order, then the way back.
    int row = 0;
    for (const SortOrder& order : SortOrders()) {
        WriteHotText(2, ++row, Cp(order.text), Config.ColorKaufenHi);
    }
    WriteHotText(2, ++row, Cp("E^s^c^ - zurück"), Config.ColorKaufenHi);

    // Extended keys are skipped whole: the scan code of Left (0x4B) is a "K".
    const SortOrder* chosen = nullptr;
    for (;;) {
        const Key key = ReadKeyPress(Letters::kUpperCase, TypeAhead::kKeep);
        if (key.Is(kKeyEsc)) break;
        for (const SortOrder& order : SortOrders()) {
            if (key.Is(order.key)) chosen = &order;
        }
        if (chosen != nullptr) break;
    }
    if (chosen != nullptr) {
        chosen->sort(1, HoldingCount());
        Config.SortMode = chosen->mode;
    }
    CloseWindow();
    return chosen != nullptr;
}

}  // namespace mardun
