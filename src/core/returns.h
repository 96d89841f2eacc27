#pragma once
// What the money earned per year: money-weighted (IZF, interner Zinsfuß: internal rate
// of return, a spreadsheet's XIRR) and time-weighted (TTWROR, true time-weighted rate of
// return) returns of a holding, a depot and all depots, from the holdings and the
// journal. Pure functions: the caller passes today, the records, the journal and the
// price series, and logs the notes.
//
// A journal line belongs to a holding by the key (security, depot, purchase day): the
// security is the WKN (the symbol when there is none, else the name); the purchase day
// is the booking's date less its "Tage gehalten", which the sale and dividend forms
// write as the days from the Kaufdatum. A line ties to the holding of that security
// bought on that day in the depot the line names; when that depot has none (the holding
// was moved, or the depot renamed), to the only one bought on that day in any depot. A
// copy keeps no lines (the original still stands in the named depot); a split changes
// neither key part. Lines that tie to no holding (sold off, deleted, purchase day
// changed since, or ambiguous) form a closed position of their own in the depot they
// name, so that a depot's figures keep what was sold from it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/aktie.h"
#include "core/journal.h"

namespace mardun {

using Day = std::chrono::sys_days;

// A calendar day number (days since 1 January 1900) and a journal date as days.
Day DayOfNumber(std::int32_t day_number);
Day DayOfBooking(const BookingDate& date);

// Money paid in (negative) or received (positive) on a day, EUR.
struct CashFlow {
    Day day;
    long double amount = 0;
};

// The annual rate r with Σ amountᵢ / (1 + r)^((dayᵢ − first day) / 365) = 0, or nothing
// when the flows do not change sign or no root is found. Of several roots the one
// nearest 0 % is taken. Bounded work: a fixed ladder of brackets, then bisection and
// guarded Newton steps. *steps, when given, receives the number of evaluations.
std::optional<long double> Izf(std::vector<CashFlow> flows, int* steps = nullptr);

// (1 + period)^(365 / days) − 1; nothing for days < 1 or a figure beyond any range.
std::optional<long double> Annualised(long double period, std::int32_t days);

// One purchase of a security and what followed from it, in EUR.
struct SaleFlow {
    Day day;
    long double units = 0;
    long double unit_value = 0;    // sale price · Faktor: EUR per unit sold
    long double erloes = 0;        // Erlös: net proceeds
    long double gewinn = 0;        // Gewinn: realised gain
    long double units_after = -1;  // units kept, in the units of that day; -1: not known
};
struct DividendFlow {
    Day day;
    long double amount = 0;
};
struct Position {
    int depot = 0;                // 1..9; 0: the depot the journal names exists no more
    int holding = 0;              // the holding's place in its depot, 1-based; 0: closed
    TAktie record;                // the holding (closed: WKN, symbol, name, currency only)
    Day bought;                   // Kaufdatum
    long double cost = 0;         // what was paid: Kaufwert of the units held + every Einstand
    long double units = 0;        // held today
    long double value = 0;        // today: Kurs · Stück · Faktor
    long double dividend = 0;     // the record's dividends the journal does not explain
    std::vector<SaleFlow> sales;  // by day
    std::vector<DividendFlow> dividends;  // by day
    std::string fault;                    // when not empty, why this position has no figures
};

// The positions of all depots. depots: (number, name, records) of every existing depot.
// Notes: one line each for what did not fit (a line of no holding, an ambiguous key, a
// booking after today, a holding without price); the caller logs them.
struct DepotRecords {
    int depot = 0;
    std::string name;
    std::vector<TAktie> records;
};
struct Portfolio {
    std::vector<Position> positions;
    std::vector<std::string> notes;
};
Portfolio BuildPortfolio(const std::vector<DepotRecords>& depots,
                         const std::vector<Booking>& journal, Day today);

// Prices of a position in EUR per unit, ascending, at most one a day; nullptr: none.
using PriceSeries = std::vector<std::pair<Day, long double>>;
using PriceSource = std::function<const PriceSeries*(const Position&)>;

struct Returns {
    std::optional<long double> izf;        // p.a.
    std::optional<long double> ttwror;     // over the period
    std::optional<long double> ttwror_pa;  // annualised
    Day start;                             // first day of the period
    std::int32_t days = 0;                 // its length
    bool under_a_year = false;             // annualised figures are no promise then
    long double dividends = 0;             // received in the period
    long double realised = 0;              // gains and losses of the sales in the period
    std::string reason;                    // why a figure is missing
    // The TTWROR is missing for want of prices: the first day from which the price
    // history would carry it.
    std::optional<Day> history_from;
};

// The figures of a set of positions (one holding, a depot, all depots) up to today:
// since the first purchase, or from the end of the day before `from` (the calendar
// year: from = 1 January), whose values then come from the prices.
Returns ComputeReturns(const std::vector<const Position*>& positions, Day today,
                       const PriceSource& prices, std::optional<Day> from = std::nullopt);

}  // namespace mardun
