#pragma once
// Key U (Übersicht: overview): all depots at a glance, one row per existing depot and
// a total row, with the figures of the depot totals. Nothing in memory changes.
#include <string>

#include "core/depot_overview.h"
#include "mainscreen/main_loop.h"

namespace mardun {

RedrawSet ShowOverview();

// The row of a depot (or of the total) as the window shows it, code page 850.
std::string OverviewRowText(const DepotSummary& row, bool discreet);
std::string OverviewHeaderText();

}  // namespace mardun
