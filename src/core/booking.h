#pragma once
// Bookings on a holding: a sale (Verkauf) of some or all units and a dividend credit
// (Dividende, Gutschrift: credit). The arithmetic follows the gains model: a sale pays
// the fixed fees typed in the sale form and fee 2 (percent) on its proceeds; the cost
// of the units sold is their share of the purchase value, fees included.
#include <cstdint>

#include "core/aktie.h"
#include "core/journal.h"

namespace mardun {

// Rounded to whole cents, halves away from zero: the form in which money is written.
long double RoundCents(long double amount);

// What selling n units of a holding at price p (per unit, the holding's currency)
// with the sale fees g (EUR) yields, in EUR and rounded to cents.
struct SaleAmounts {
    long double erloes = 0;    // Erlös: net proceeds, p·n·F − g − fee 2 on p·n·F
    long double einstand = 0;  // Einstand: cost of the units sold, their share of the fees
    long double gewinn = 0;    // Gewinn: erloes − einstand (dividends are booked apart)
};
// n (a whole count or a fraction, in millionths) must lie above 0 and up to the units
// held.
SaleAmounts ComputeSale(const TAktie& a, long double n, long double p, long double g);

// The journal line of such a sale: the security, the units, the price and what
// ComputeSale gives; the date, depot, days held and what follows are the caller's.
Booking SaleBookingOf(const TAktie& a, long double n, long double p, long double g);

// The journal line of a dividend on all units of a, gross (in cents) with what the bank
// withheld of it; the date, depot, days held and what follows are the caller's.
Booking DividendBookingOf(const TAktie& a, long double gross, long double withheld);

// The holding after n of its units are sold: N − n units (counted in millionths, so no
// rounding leaves a crumb), fees 1 and 3 scaled by (N − n)/N and rounded to cents.
// With n = N the caller removes the holding instead.
void ApplySale(TAktie& a, long double n);

// A dividend of amount EUR (net, received) on all units: Dividende (EUR per unit)
// grows by amount / N, so the holding's value counts it from now on. N must be > 0.
void ApplyDividend(TAktie& a, long double amount);

}  // namespace mardun
