#pragma once
// The depot dialog (key D): select, name, create and delete depots.
namespace mardun {

struct DepotChoice {
    // The depot taken over with its digit; 0 when the dialog was left with Esc.
    int chosen = 0;
    // A depot was deleted: the holdings in memory are then those of depot 1 as loaded,
    // and the caller loads the chosen depot (or depot 1) without saving first.
    bool deleted = false;
};

// Runs the dialog. It names, creates and deletes depots; switching to the chosen one
// is the caller's work.
DepotChoice DepotDialog();

// "Depot »name« löschen? [J/N]" for depot k; true when answered with J.
bool ConfirmDepotDelete(int k);

// Removes every record of depot k (not 1) from the depot file after saving the
// holdings in memory, empties its name (written to "Depot.kq" at once) and loads
// depot 1. False, with nothing deleted, when the holdings in memory cannot be saved.
bool DeleteDepot(int k);

}  // namespace mardun
