#pragma once
// The depot's value over time from the kept histories: for each day, the sum over the
// holdings of the units held that day times the close times the rate, beside the
// purchase value of those units. A pure function over what the caller has read.
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/history.h"

namespace mardun {

struct DepotHistoryHolding {
    std::chrono::sys_days purchase_day;
    long double units = 0;           // held now
    long double purchase_value = 0;  // EUR, of the units held now (Kaufwert)
    long double faktor = 1;          // EUR per unit of the currency now, where no rate is kept
    const PriceHistory* closes = nullptr;
    const PriceHistory* rates = nullptr;  // nullptr for a holding in EUR
    // Units sold later, by the day of the sale: held before that day, gone from it on.
    std::vector<std::pair<std::chrono::sys_days, long double>> sales;
};

struct DepotValuePoint {
    std::chrono::sys_days day;
    long double value = 0;     // EUR at the day's closes
    long double purchase = 0;  // EUR paid for the units held that day
};

struct DepotValueSeries {
    std::vector<DepotValuePoint> points;
    // The first day from which every holding held has a close; nothing while one of
    // them has no history at all.
    std::optional<std::chrono::sys_days> complete_from;
};

// One point for every day on which any holding has a close, from the first purchase
// on. A holding counts from its purchase day with the units it had then (those held
// now and those sold later) until each sale; a day without its own close carries the
// last one before it; a holding before its first close adds nothing. The rate of a day
// is the kept rate on or before it, else the holding's Faktor.
DepotValueSeries DepotValueOverTime(const std::vector<DepotHistoryHolding>& holdings);

// The series of the holdings in memory (the current depot): watch-only lines and lines
// without units left out, the histories read once each, the sales of each security
// from this depot taken from the journal. purchase_day turns a Kaufdatum (a calendar
// day number, counted above this layer) into its day.
DepotValueSeries CurrentDepotValueOverTime(std::chrono::sys_days (*purchase_day)(std::int32_t));

}  // namespace mardun
