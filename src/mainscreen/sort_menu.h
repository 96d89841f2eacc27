#pragma once
// The sort menu (key S): the order of the holdings in memory until the program ends.
namespace mardun {

// "[Aktien sortieren]": sorts the holdings and sets the sort mode, or does nothing on
// Esc. True when the holdings were sorted; the caller redraws the list and details.
// Nothing is saved: the new order reaches the depot file with the next save.
bool SortMenu();

}  // namespace mardun
