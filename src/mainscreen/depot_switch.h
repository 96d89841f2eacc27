#pragma once
// Depot changes shared by several commands of the main screen.
#include "mainscreen/depot_dialog.h"
#include "mainscreen/main_loop.h"

namespace mardun {

// Saves the depot in memory, loads depot d and puts it into the configured order.
// When the save fails and the user gives up, the depot in memory stays (its changes
// are nowhere else) and the result is false.
bool SwitchToDepot(int d);
// Saves the depot in memory, loads it again and puts it into the configured order
// (after a move or a copy). A failed save leaves the list in memory as it is.
void SaveAndReloadDepot();
// A holding added or removed: the depot saved, then the download command file
// written for the new set of holdings (also with /nowget, the save is not skipped).
void SaveAndWriteCommandFile();
// What follows the depot dialog (key D): the depot chosen in it is loaded. Returns the
// redraw.
RedrawSet AfterDepotDialog(const DepotChoice& choice);
// The next existing depot from CurrentDepot in steps of -1 or +1, wrapping around;
// CurrentDepot itself when no other exists.
int NextExistingDepot(int step);

}  // namespace mardun
