#pragma once
// Depot changes shared by several commands of the main screen.
#include "mainscreen/depot_dialog.h"
#include "mainscreen/main_loop.h"

namespace mardun {

// Saves the depot in memory, loads depot d and puts it into the configured order.
void SwitchToDepot(int d);
// Saves the depot in memory, loads it again and puts it into the configured order
// (after a move or a copy).
void SaveAndReloadDepot();
// What follows the depot dialog (key D): the depot chosen in it is loaded. Returns the
// redraw.
RedrawSet AfterDepotDialog(const DepotChoice& choice);
// The next existing depot from CurrentDepot in steps of -1 or +1, wrapping around;
// CurrentDepot itself when no other exists.
int NextExistingDepot(int step);

}  // namespace mardun
