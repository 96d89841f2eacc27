/*
 * Checks what a holding cost, what it is worth now and what it was worth at the previous close,
 * then the same values summed over the depot, and last the text forms of numbers. Most tests
 * append variants of one sample holding to the global list and ask for its values by the position
 * that AppendHolding returns. That list outlives a test, so the fixture resets it before and
 * after, and the depot totals see just the lines the test appended. Many expected amounts are
 * exact in binary and compared exactly; fractions such as 0.0604 units need a tolerance.
 */
#include <gtest/gtest.h>

#include "core/depot_store.h"
#include "core/gains.h"
#include "core/number_text.h"
#include "core_test_util.h"

namespace mardun {
namespace {

class Gains : public ::testing::Test {
  protected:
    void SetUp() override { ResetDepotStore(); }
    void TearDown() override { ResetDepotStore(); }

    // Gebuehr1 and Gebuehr3 are fixed amounts, Gebuehr2 is a percentage and Dividende is paid per
    // unit, so 100 units bring 50. faktor scales the prices but neither the fixed fees nor the
    // dividend paid out.
    static TAktie Example(long double faktor) {
        TAktie a = testing::MakeHolding({.waehrung = "",
                                         .stueckzahl = 100,
                                         .stueckpreis = 10.0L,
                                         .kurs = 12.0L,
                                         .vortag = 11.0L});
        a.Faktor = faktor;
        a.Gebuehr1 = 5.0L;
        a.Gebuehr2 = 0.25L;
        a.Gebuehr3 = 2.0L;
        a.Dividende = 0.5L;
        return a;
    }
};

TEST_F(Gains, ValuesOfOneHolding) {
    // Fees add to the cost: 1000 + 5 + 2 + 2.5. They reduce the worth: 1200 + 50 - 5 - 2 - 3.125,
    // where the percentage is taken on price value plus dividend, here 1250. The previous close
    // gives 1100 + 50 - 7 - 2.875.
    const int eur = AppendHolding(Example(1.0L));
    EXPECT_EQ(Kaufwert(eur), 1009.5L);
    EXPECT_EQ(Istwert(eur), 1239.875L);
    EXPECT_EQ(VortagWert(eur), 1140.125L);

    // The factor halves the price value: 500 + 7 + 1.25 is the cost, and 600 + 50 - 7 - 1.5625 the
    // worth.
    const int foreign = AppendHolding(Example(0.5L));
    EXPECT_EQ(Kaufwert(foreign), 508.25L);
    EXPECT_EQ(Istwert(foreign), 641.4375L);  // dividend 50 EUR, its fee base 25

    // Without a price the fees and the dividend still count; 0.125 is 0.25 % of the dividend of
    // 50.
    TAktie no_price = Example(1.0L);
    no_price.Kurs = 0.0L;
    no_price.Vortag = 0.0L;
    const int np = AppendHolding(no_price);
    EXPECT_EQ(Istwert(np), -5 - 2 + 50 - 0.125L);
    EXPECT_EQ(ProzentAenderung(Holding(np).Vortag, Holding(np).Kurs), 0);

    // With no units just the fixed fees of 5 + 2 remain, added to the cost and taken from the
    // worth.
    TAktie none = Example(1.0L);
    none.Stueckzahl = 0;
    const int n0 = AppendHolding(none);
    EXPECT_EQ(Kaufwert(n0), 7);
    EXPECT_EQ(Istwert(n0), -7);
}

// Units below one count as they are held, in every value and in the depot's totals.
TEST_F(Gains, AFractionOfAUnitCountsExactly) {
    TAktie half = Example(1.0L);
    SetUnits(half, 2.5L);
    const int h = AppendHolding(half);
    EXPECT_EQ(Kaufwert(h), 25 + 5 + 2 + 0.0625L);
    EXPECT_EQ(Istwert(h), 30 - 5 - 2 + 1.25L - 0.078125L);  // fee 2 on 31.25
    EXPECT_NEAR(static_cast<double>(VortagWert(h)), 27.5 - 7 + 1.25 - 0.071875, 1e-9);

    // No fees are set here, so each value is units times price, such as 0.0604 * 10 = 0.604.
    TAktie plan = testing::MakeHolding({.stueckpreis = 10.0L, .kurs = 12.0L, .vortag = 11.0L});
    SetUnits(plan, 0.0604L);
    const int p = AppendHolding(plan);
    EXPECT_NEAR(static_cast<double>(Kaufwert(p)), 0.604, 1e-9);
    EXPECT_NEAR(static_cast<double>(Istwert(p)), 0.7248, 1e-9);
    EXPECT_NEAR(static_cast<double>(VortagWert(p)), 0.6644, 1e-9);
    EXPECT_NEAR(static_cast<double>(GewinnProzent(p)), 20, 1e-7);

    EXPECT_NEAR(static_cast<double>(DepotKaufwert()), 32.0625 + 0.604, 1e-9);
    EXPECT_NEAR(static_cast<double>(DepotIstwert()), 24.171875 + 0.7248, 1e-9);
    // Market values 30 + 0.7248 against 27.5 + 0.6644: 12 to 11 in both.
    EXPECT_NEAR(static_cast<double>(DepotVortagProzent()), 100.0 / 11, 1e-7);
}

TEST_F(Gains, PercentHelpersRoundAndGuardZero) {
    // The old value comes first: 150 * 100 / 200 - 100 = -25. An old value of zero gives 0 instead
    // of a division by zero.
    EXPECT_EQ(ProzentAenderung(200, 150), -25);
    EXPECT_EQ(ProzentAenderung(0, 150), 0);
    EXPECT_EQ(Prozent(1000, 0.25L), 2.5L);
    // The expected values below that are not whole or halves were worked out apart from
    // the program (exact fractions in Python): to the 40 significant bits of a Real48
    // where the result is rounded, to the 64 of a long double where it is not.
    // 1/3 % of 1 = 0.0033333…
    EXPECT_EQ(Prozent(1, 1.0L / 3), 0x1.b4e81b4e82p-9L);
}

TEST_F(Gains, DepotTotalsSkipWatchOnlyLines) {
    AppendHolding(Example(1.0L));
    TAktie watch = Example(1.0L);
    watch.Beobachten = true;
    // A price far from the others makes the totals visibly wrong if this line is ever counted.
    watch.Kurs = 1000.0L;
    AppendHolding(watch);
    AppendHolding(Example(0.5L));
    EXPECT_EQ(DepotKaufwert(), 1009.5L + 508.25L);
    EXPECT_EQ(DepotIstwert(), 1239.875L + 641.4375L);
    // The foreign one at the previous close: 550 + dividend 50 - 0.25 % of (550 + 25) - 5 - 2.
    EXPECT_EQ(DepotVortagWert(), 1140.125L + 591.5625L);
    // Market values 1200 + 600 against 1100 + 550: 1800 * 100 / 1650 - 100 = 9.0909…
    EXPECT_EQ(DepotVortagProzent(), 0x1.22e8ba2e8cp+3L);
    // 1881.3125 * 100 / 1517.75 - 100 = 23.954043…
    EXPECT_EQ(DepotGewinnProzent(), 0x1.7f43c3727c39daap+4L);
}

TEST_F(Gains, OnlyWatchOnlyLinesGiveZeroTotals) {
    TAktie watch = Example(1.0L);
    watch.Beobachten = true;
    AppendHolding(watch);
    EXPECT_EQ(DepotKaufwert(), 0);
    EXPECT_EQ(DepotIstwert(), 0);
    EXPECT_EQ(DepotVortagWert(), 0);
    EXPECT_EQ(DepotVortagProzent(), 0);
    EXPECT_EQ(DepotGewinnProzent(), 0);
}

TEST_F(Gains, GainInPercentNeedsAPurchasePrice) {
    const int a = AppendHolding(Example(1.0L));
    // 1239.875 * 100 / 1009.5 - 100 = 22.820703… (see above)
    EXPECT_EQ(GewinnProzent(a), 0x1.6d2199cd8910dd2p+4L);
    // The fixed fees still give this holding a cost of 7, so the zero result hangs on the purchase
    // price and not on the cost.
    TAktie free = Example(1.0L);
    free.Stueckpreis = 0.0L;
    EXPECT_EQ(GewinnProzent(AppendHolding(free)), 0);
}

TEST(NumberText, SignedAndPlainForms) {
    EXPECT_EQ(SignedText(1.5L, 7, 2), "  +1.50");
    // Zero gets the code page's plus-minus sign, 0xF1. The literal is split because the digits
    // after it would otherwise be read as part of the hex escape.
    EXPECT_EQ(SignedText(0, 6, 2),
              " \xF1"
              "0.00");
    // The sign comes from the value before rounding, so a tiny amount keeps its sign even when its
    // digits show as zero.
    EXPECT_EQ(SignedText(-0.001L, 6, 2), " -0.00");
    EXPECT_EQ(SignedText(0.001L, 6, 2), " +0.00");
    EXPECT_EQ(RealText(3.14159L, 8, 3), "   3.142");
    // The width is a minimum: a longer number is written in full, not cut.
    EXPECT_EQ(RealText(123456.0L, 3, 0), "123456");
    EXPECT_EQ(IntWidthText(42, 5), "   42");
}

}  // namespace
}  // namespace mardun
