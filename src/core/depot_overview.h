#pragma once
// All depots at a glance: the totals of every existing depot, computed with the very
// functions of the depot totals, without changing the list in memory or the current
// depot.
#include <string>
#include <vector>

namespace mardun {

struct DepotSummary {
    int depot = 0;  // 1..9; 0 for the total row
    std::string name;
    long double kaufwert = 0;    // purchase value (DepotKaufwert)
    long double istwert = 0;     // current value (DepotIstwert)
    long double vortagwert = 0;  // value at the previous close (DepotVortagWert)

    long double Gewinn() const { return istwert - kaufwert; }
    // As the depot totals show it: 0 while the purchase value is not above 0.
    long double GewinnProzent() const { return kaufwert > 0 ? istwert * 100 / kaufwert - 100 : 0; }
    long double DayChange() const { return istwert - vortagwert; }
};

// One row per existing depot, in depot order. The current depot's figures come from the
// list in memory (changes not yet saved included), the others' from "Depot.Dat".
std::vector<DepotSummary> DepotOverview();
// The total row: the depot sums added up (running sums rounded as the totals are).
DepotSummary OverviewTotal(const std::vector<DepotSummary>& rows);

}  // namespace mardun
