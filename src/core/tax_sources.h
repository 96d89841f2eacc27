#pragma once
// What the tax page takes from the program's own data beside the journal: the type of
// each security, the units of accumulating funds held now, prices and withheld taxes.
#include <cstdint>
#include <string>
#include <vector>

#include "core/aktie.h"
#include "core/tax.h"

namespace mardun {

// The type of a security by its key (WKN, or symbol without one) among the holdings:
// a fund line (exchange "DFK") is a "sonstiger Fonds", everything else a share.
SecurityType SecurityTypeOf(const std::string& key, const std::vector<TAktie>& holdings);

// The sources over the given holdings (all depots).
TaxSources HoldingTaxSources(const std::vector<TAktie>& holdings);

// The booking's loss pot as the bookings list shows it ("Akt.", "Allg", "frei").
std::string BookingPotText(const Booking& b, const TaxSources& sources);

// The tax page of year from the journal, the holdings of every depot in "Depot.Dat" and
// the settings of "Mardun.Cfg".
TaxPage ProgramTaxPage(const std::vector<Booking>& journal, std::int32_t year);

}  // namespace mardun
