#pragma once
// The returns of every holding, every depot and all depots together, as the windows,
// the report and the CSV export show them: the depots (the current one from the list
// in memory, the others from "Depot.Dat"), the journal and the price history, put
// through the pure functions of core/returns.
#include <optional>
#include <string>
#include <vector>

#include "core/returns.h"

namespace mardun {

// One set of figures: since the first purchase and for the current calendar year.
struct ReturnsPair {
    Returns since;
    Returns year;
};

struct HoldingReturns {
    const Position* position = nullptr;  // into AllReturns::portfolio
    ReturnsPair figures;                 // a holding's: since its purchase only
};

struct DepotReturns {
    int depot = 0;  // 1..9; 0: all depots
    std::string name;
    ReturnsPair figures;
    std::vector<HoldingReturns> holdings;  // open ones in list order, then the closed
};

struct AllReturns {
    Portfolio portfolio;
    std::vector<DepotReturns> depots;  // every existing depot, in order
    DepotReturns total;                // all depots, also what names a depot gone since
    int year = 0;                      // the calendar year of the year figures
};

// Everything, as of today (a calendar day number). with_holdings: also every holding's
// own figures (the report); the overview needs the depots only. The notes of what did
// not fit are logged, each once a session.
AllReturns ComputeAllReturns(std::int32_t today, bool with_holdings);

// The figures of holding pos (1-based) of depot in all; nullptr for a watch-only line.
const HoldingReturns* FindHoldingReturns(const AllReturns& all, int depot, int pos);

// The figures of holding pos (1-based) of the current depot since its purchase; nothing
// for a watch-only line.
std::optional<HoldingReturns> CurrentHoldingReturns(int pos, std::int32_t today,
                                                    AllReturns& storage);

// The prices of a position from the price history, in EUR per unit.
PriceSource HistoryPrices();

// A return as the windows and the report show it: "+12.34%", the mark "¹" after an
// annualised figure of a period under a year, and kNoFigure where there is none.
inline constexpr const char* kNoFigure = "\xC4";        // "─" in the code page
inline constexpr const char* kUnderAYearMark = "\xFB";  // "¹" in the code page
std::string ReturnText(const std::optional<long double>& r, bool marked = false);
// The annualised TTWROR and IZF, marked when the period is under a year.
std::string IzfText(const Returns& r);
std::string TtwrorPerYearText(const Returns& r);

}  // namespace mardun
