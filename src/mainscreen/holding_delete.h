#pragma once
// Deleting a holding (key Entf): the question and the removal.
namespace mardun {

// "Aktie »WKN Name« löschen?  [J/N]" for holding pos; true when answered with J.
bool ConfirmHoldingDelete(int pos);

// Removes holding pos from the list and rewrites the download command file, which
// saves the depot first.
void RemoveHolding(int pos);

}  // namespace mardun
