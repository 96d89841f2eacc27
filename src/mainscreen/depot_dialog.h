#pragma once
// The depot dialog (key D): select, name, create and delete depots.
namespace mardun {

// Runs the dialog. True when a depot was deleted in it: the holdings in memory are
// then those of depot 1 as loaded, and CurrentDepot is 1 or the depot chosen with a
// digit afterwards; the caller loads CurrentDepot without saving first. Otherwise
// CurrentDepot may name another depot whose holdings the caller still has to load.
bool DepotDialog();

// "Depot »name« löschen? [J/N]" for depot k; true when answered with J.
bool ConfirmDepotDelete(int k);

// Removes every record of depot k (not 1) from the depot file after saving the
// holdings in memory, empties its name and loads depot 1.
void DeleteDepot(int k);

}  // namespace mardun
