#pragma once
// The sort routines of the holdings in memory. All use the same quicksort, which is
// not stable: files written after a sort depend on the order it leaves equal keys in,
// so it must stay exactly this algorithm.
namespace mardun {

// Positions lo..hi (1-based, inclusive); callers pass (1, HoldingCount()).
void SortByWknBoerse(int lo, int hi);      // WKN + Boerse upper-cased, ascending
void SortBySymbol(int lo, int hi);         // Symbol upper-cased, ascending
void SortByKaufdatum(int lo, int hi);      // purchase day, oldest first
void SortByWaehrung(int lo, int hi);       // currency as stored, ascending
void SortByVortagProzent(int lo, int hi);  // day's change, largest rise first
void SortByGewinnProzent(int lo, int hi);  // gain in percent, largest first

// Sorts all holdings by Config.SortMode (1..4); any other value leaves them as they are.
void ApplySortSetting();

}  // namespace mardun
