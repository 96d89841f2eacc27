#pragma once
// The year's account (Buchungen: bookings): the journal's bookings of one year and
// their sums. The window of key B and the /ej export show the same lines.
#include <cstdint>
#include <string>
#include <vector>

#include "core/journal.h"

namespace mardun {

struct YearAccount {
    std::int32_t year = 0;
    std::vector<Booking> bookings;  // of that year, by date (file order within a day)
    long double gains = 0;          // realized gains: the sales with a gain
    long double losses = 0;         // realized losses (negative)
    long double balance = 0;        // gains + losses
    long double dividends = 0;
    long double fees = 0;  // sale fees: Kurs·Stück·Faktor − Erlös of every sale
    // The part of the balance from sales of holdings held longer than the tax-free days.
    long double taxfree_balance = 0;
};

// The account of year from the journal's bookings; steuerfrei: the tax-free days.
YearAccount ComputeYearAccount(const std::vector<Booking>& journal, std::int32_t year,
                               std::int32_t steuerfrei);

// Lines of the account, code page 850, at most 75 characters each: an amount wider
// than its column shows as "*" across it. discreet: the amounts of money and the units
// are blanks, as the holdings table hides them.
std::string AccountHeaderLine();
std::string AccountRow(const Booking& b, bool discreet = false);
std::vector<std::string> AccountSumLines(const YearAccount& account, std::int32_t steuerfrei,
                                         bool discreet = false);
// What the account says for a year without bookings.
std::string NoBookingsText(std::int32_t year);
// The whole account as text: title, column header, one row per booking, the sums.
std::vector<std::string> AccountText(const YearAccount& account, std::int32_t steuerfrei);

}  // namespace mardun
