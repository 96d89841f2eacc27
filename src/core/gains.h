#pragma once
// What a holding is worth, in EUR. A sale is modelled like the purchase: the fixed
// fees 1 and 3 again, fee 2 (percent) on the proceeds including dividends.
// Computed in long double and rounded to 6-byte precision exactly where noted, so a
// shown amount equals the one computed again from the stored values.
#include "core/aktie.h"

namespace mardun {

// base * p / 100; arguments and result rounded.
long double Prozent(long double base, long double p);
// value * 100 / base - 100, 0 when base is exactly 0; arguments and result rounded.
long double ProzentAenderung(long double base, long double value);

// Per holding (1-based position), each result rounded.
long double Kaufwert(int pos);    // purchase value with fees (Kauf: purchase)
long double Istwert(int pos);     // net proceeds of a sale at the last price (Ist: actual)
long double VortagWert(int pos);  // the same at the previous close (Vortag: day before)
// Kaufwert of a record that need not be in the list in memory (another depot's).
long double KaufwertOf(const TAktie& a);

// Sums over the holdings in memory that are not watch-only; running sums rounded.
long double DepotKaufwert();
long double DepotIstwert();
long double DepotVortagWert();
// Day change of the depot's market value (without fees and dividends) in percent.
long double DepotVortagProzent();
// Depot gain in percent: Istwert * 100 / Kaufwert - 100 when Kaufwert > 0, else 0.
long double DepotGewinnProzent();

}  // namespace mardun
