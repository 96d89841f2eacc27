/*
 * Values single holdings and the whole depot. Each per-holding function copies the record's
 * figures through InputsOf and combines them in long double; both sale values share SaleValue and
 * differ only in the price. The depot totals pass these functions to DepotSum, which walks the
 * list in memory.
 */
#include "core/gains.h"

#include "core/depot_store.h"
#include "core/real48.h"

namespace mardun {
namespace {

struct Inputs {
    long double P, N, F, G1, G2, G3, K, V, D;
};

// The position must lie in 1..HoldingCount(), as Holding does not check it. The initializers
// follow the field order of Inputs.
Inputs InputsOf(int pos) {
    const TAktie& a = Holding(pos);
    return {a.Stueckpreis, Units(a), a.Faktor, a.Gebuehr1, a.Gebuehr2,
            a.Gebuehr3,    a.Kurs,   a.Vortag, a.Dividende};
}

// Proceeds of a sale at the given price per unit.
long double SaleValue(const Inputs& x, long double price) {
    return RoundReal48(price * x.N * x.F - x.G1 - x.G3 + x.D * x.N -
                       Prozent(price * x.N * x.F + x.D * x.N * x.F, x.G2));
}

template <typename PerHolding>
long double DepotSum(PerHolding value_of) {
    long double sum = 0;
    for (int i = 1; i <= HoldingCount(); ++i) {
        if (Holding(i).Beobachten) continue;
        // Rounded after every addition, so the order of the holdings can affect the last digits.
        sum = RoundReal48(sum + value_of(i));
    }
    return sum;
}

}  // namespace

long double Prozent(long double base, long double p) {
    return RoundReal48(RoundReal48(base) * RoundReal48(p) / 100);
}

// Base 80 and value 100 give 25.
long double ProzentAenderung(long double base, long double value) {
    base = RoundReal48(base);
    value = RoundReal48(value);
    if (base == 0) return 0;
    return RoundReal48(value * 100 / base - 100);
}

// 10 units at 50 with factor 1, fixed fees 5 and 2 and 1 percent give 500 + 5 + 2 + 5 = 512.
long double Kaufwert(int pos) {
    const Inputs x = InputsOf(pos);
    return RoundReal48(x.P * x.N * x.F + x.G1 + x.G3 + Prozent(x.P * x.N * x.F, x.G2));
}

long double Istwert(int pos) {
    const Inputs x = InputsOf(pos);
    return SaleValue(x, x.K);
}

long double VortagWert(int pos) {
    const Inputs x = InputsOf(pos);
    return SaleValue(x, x.V);
}

long double DepotKaufwert() {
    return DepotSum(Kaufwert);
}
long double DepotIstwert() {
    return DepotSum(Istwert);
}
long double DepotVortagWert() {
    return DepotSum(VortagWert);
}

long double DepotVortagProzent() {
    long double a = 0;
    long double b = 0;
    for (int i = 1; i <= HoldingCount(); ++i) {
        const TAktie& h = Holding(i);
        if (h.Beobachten) continue;
        const long double n = Units(h);
        a = RoundReal48(a + h.Faktor * h.Kurs.value() * n);
        b = RoundReal48(b + h.Faktor * h.Vortag.value() * n);
    }
    // The previous close is the base: 1000 then and 1100 now give 10.
    return ProzentAenderung(b, a);
}

long double DepotGewinnProzent() {
    const long double kauf = DepotKaufwert();
    if (kauf > 0) return DepotIstwert() * 100 / kauf - 100;
    return 0;
}

}  // namespace mardun
