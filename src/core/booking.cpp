/*
 * Turns a sale or dividend into euro amounts, a journal line and the changed holding. The
 * functions that build a booking only read the holding; the two Apply functions change it in
 * place. A sale's booking must be made before ApplySale, which alters the units and fees its
 * figures rest on.
 */
#include "core/booking.h"

#include <cmath>

#include "core/gains.h"

namespace mardun {

long double RoundCents(long double amount) {
    return std::round(amount * 100) / 100;
}

SaleAmounts ComputeSale(const TAktie& a, long double n, long double p, long double g) {
    const long double units = n;
    const long double held = Units(a);
    const long double f = a.Faktor;
    // Multiplied left to right, as the gains of the table are.
    const long double market = p * units * f;
    const long double cost = a.Stueckpreis * units * f;
    // Selling 5 of 10 units bought at 15, with p 20, factor 1, g 10, fee 2 at 1% and other fees of
    // 8: proceeds 100 − 10 − 1 = 89, cost 75 + 4 + 0.75 = 79.75, gain 9.25.
    SaleAmounts s;
    s.erloes = RoundCents(market - g - Prozent(market, a.Gebuehr2));
    s.einstand =
        RoundCents(cost + (a.Gebuehr1 + a.Gebuehr3) * units / held + Prozent(cost, a.Gebuehr2));
    // From the rounded amounts, so the three written figures always add up.
    s.gewinn = RoundCents(s.erloes - s.einstand);
    return s;
}

void ApplySale(TAktie& a, long double n) {
    const long double held = Units(a);
    const std::int64_t rest_millionths = UnitsMillionths(a) - ToMillionths(n);
    const long double rest = static_cast<long double>(rest_millionths) / kMillionths;
    // Gebuehr2 is a percentage, so it stays unscaled.
    a.Gebuehr1 = RoundCents(a.Gebuehr1 * rest / held);
    a.Gebuehr3 = RoundCents(a.Gebuehr3 * rest / held);
    SetUnitsMillionths(a, rest_millionths);
}

void ApplyDividend(TAktie& a, long double amount) {
    // 30 EUR on 12 units adds 2.50, unrounded.
    a.Dividende = a.Dividende + amount / Units(a);
}

Booking SaleBookingOf(const TAktie& a, long double n, long double p, long double g) {
    const SaleAmounts x = ComputeSale(a, n, p, g);
    Booking b;
    b.kind = BookingKind::kSale;
    b.wkn = a.WKN;
    b.symbol = a.Symbol;
    b.name = a.Name;
    b.units = n;
    b.kurs = p;
    b.waehrung = a.Waehrung;
    b.faktor = a.Faktor;
    b.erloes = x.erloes;
    b.einstand = x.einstand;
    b.gewinn = x.gewinn;
    return b;
}

Booking DividendBookingOf(const TAktie& a, long double gross, long double withheld) {
    Booking b;
    b.kind = BookingKind::kDividend;
    b.wkn = a.WKN;
    b.symbol = a.Symbol;
    b.name = a.Name;
    b.units = Units(a);
    b.waehrung = a.Waehrung;
    b.erloes = gross;
    // No cost stands against a dividend; withheld is recorded, not subtracted.
    b.gewinn = gross;
    b.withheld = withheld;
    return b;
}

}  // namespace mardun
