#pragma once
// Key U (Übersicht: overview): all depots at a glance, one row per existing depot and
// a total row, with the figures of the depot totals. Nothing in memory changes.
#include <string>
#include <vector>

#include "core/all_returns.h"
#include "core/depot_overview.h"
#include "mainscreen/main_loop.h"

namespace mardun {

RedrawSet ShowOverview();

// The row of a depot (or of the total) as the window shows it, code page 850.
std::string OverviewRowText(const DepotSummary& row, bool discreet);
std::string OverviewHeaderText();

// The returns view (key Tab in the window): two header lines and the row of a depot
// (or of all depots), IZF and TTWROR since the start and in the year.
std::vector<std::string> OverviewReturnsHeaderText(int year);
std::string OverviewReturnsRowText(const DepotReturns& row);

}  // namespace mardun
