#pragma once
// The sort routines of the holdings in memory. All use the same quicksort, which is
// not stable: files written after a sort depend on the order it leaves equal keys in,
// so it must stay exactly this algorithm.
#include <span>

namespace mardun {

// Positions lo..hi (1-based, inclusive); callers pass (1, HoldingCount()).
void SortByWknBoerse(int lo, int hi);      // WKN + Boerse upper-cased, ascending
void SortBySymbol(int lo, int hi);         // Symbol upper-cased, ascending
void SortByKaufdatum(int lo, int hi);      // purchase day, oldest first
void SortByWaehrung(int lo, int hi);       // currency as stored, ascending
void SortByVortagProzent(int lo, int hi);  // day's change, largest rise first
void SortByGewinnProzent(int lo, int hi);  // gain in percent, largest first

// The orders a user can choose: in the sort menu by key, in Mardun.Cfg (SORTIEREN)
// by mode number. Config.SortMode holds the mode of the order in force.
struct SortOrder {
    int mode;          // 1..4
    char key;          // the sort menu's key
    const char* text;  // its line in the sort menu, UTF-8; the hot letter marked by "^"
    void (*sort)(int lo, int hi);
};

// The orders in the sort menu's order, modes 1, 2, 3, 4.
std::span<const SortOrder> SortOrders();

// The order with this mode number, or nullptr.
const SortOrder* FindSortOrder(int mode);

// Sorts all holdings by Config.SortMode; a mode of no order (0: unsorted) leaves them
// as they are.
void ApplySortSetting();

}  // namespace mardun
