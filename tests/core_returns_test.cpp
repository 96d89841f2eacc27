// Money-weighted (IZF) and time-weighted (TTWROR) returns: the solver and the chaining
// on tables of cash-flow sets, which journal line belongs to which holding, and the
// inputs that cannot give a figure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "core/all_returns.h"
#include "core/depot_store.h"
#include "core/history.h"
#include "core/journal.h"
#include "core/returns.h"
#include "core_test_util.h"

namespace mardun::testing {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

Day D(int y, unsigned m, unsigned d) {
    return Day{year{y} / month{m} / day{d}};
}

constexpr long double kTolerance = 1e-6L;

// EXPECT_NEAR works in double; these figures are long double.
#define EXPECT_CLOSE(got, want, tol) EXPECT_LE(std::fabs((got) - (want)), (tol))
constexpr long double kUnchecked = NAN;

void ExpectFigure(std::optional<long double> got, long double want, const char* what,
                  const std::string& name) {
    if (std::isnan(want)) return;
    if (std::isinf(want)) {
        EXPECT_FALSE(got.has_value()) << name << " " << what << " " << got.value_or(0);
        return;
    }
    ASSERT_TRUE(got.has_value()) << name << " " << what;
    // Relative beyond 1: a figure of 10^18 carries 19 digits.
    EXPECT_CLOSE(*got, want, kTolerance * std::max(1.0L, std::fabs(want))) << name << " " << what;
}

// One purchase followed by sales and dividends, valued today.
struct Flows {
    Day bought;
    long double cost;
    std::int32_t units_now;
    long double value;
    std::vector<SaleFlow> sales;
    std::vector<DividendFlow> dividends;
};

Position PositionOf(const Flows& f) {
    Position p;
    p.bought = f.bought;
    p.cost = f.cost;
    p.units = f.units_now;
    p.value = f.value;
    p.sales = f.sales;
    p.dividends = f.dividends;
    return p;
}

// "no figure" is written as infinity in the table.
constexpr long double kNone = INFINITY;

struct ReturnCase {
    const char* name;
    Flows flows;
    Day today;
    long double izf;
    long double ttwror;
    long double ttwror_pa;
};

TEST(Returns, CashFlowSetsGiveTheReferenceFigures) {
    const ReturnCase cases[] = {
        // Bought for 200, worth 210 a day short of a year later.
        {"reference one",
         {D(2010, 1, 1), 200, 10, 210, {}, {}},
         D(2010, 12, 31),
         0.05014075L,
         0.05L,
         kUnchecked},
        // Paid 10000; sold in three parts, the rest valued on the last day.
        {"reference two",
         {D(2008, 1, 1),
          10000,
          10,
          2750,
          {{D(2008, 3, 1), 10, 0, 2750, 0},
           {D(2008, 10, 30), 10, 0, 4250, 0},
           {D(2009, 2, 15), 10, 0, 3250, 0}},
          {}},
         D(2009, 4, 1),
         0.373362535L,
         kUnchecked,
         kUnchecked},
        // Pieces of +10 %, +5 %, +10 %: 1000 → 1100, half sold (550 out), 550 → 577.5,
        // one of five sold, 462 → 508.2.
        {"three pieces",
         {D(2020, 1, 1),
          1000,
          4,
          508.2L,
          {{D(2020, 6, 1), 5, 110, 550, 0}, {D(2021, 1, 1), 1, 115.5L, 115.5L, 0}},
          {}},
         D(2022, 1, 1),
         kUnchecked,
         0.2705L,
         kUnchecked},
        // A dividend counts in its piece, the sale's fees (10) as a loss in the piece they
        // end: 1000 → 990 + 30, then 500 → 500.
        {"dividend and fees",
         {D(2021, 1, 1), 1000, 5, 500, {{D(2022, 1, 1), 5, 100, 490, 0}}, {{D(2021, 7, 1), 30}}},
         D(2023, 1, 1),
         kUnchecked,
         0.02L,
         kUnchecked},
        // Half sold at 110 (5 of 10 kept, as the line says), then a 2 for 1 split: the
        // 10 units of today are worth 600. 1000 → 1100, 550 → 600.
        {"split after a sale",
         {D(2021, 1, 1), 1000, 10, 600, {{D(2021, 7, 1), 5, 110, 550, 50, 5}}, {}},
         D(2022, 1, 1),
         kUnchecked,
         1.1L * 600 / 550 - 1,
         kUnchecked},
        // Held exactly a year: both measures agree.
        {"one year", {D(2021, 3, 1), 1000, 10, 1100, {}, {}}, D(2022, 3, 1), 0.1L, 0.1L, 0.1L},
        // 73 days: the period's +10 % is 61 % a year, and marked as less than a year.
        {"73 days",
         {D(2022, 1, 1), 1000, 10, 1100, {}, {}},
         D(2022, 3, 15),
         0.61051L,
         0.1L,
         0.61051L},
        // Nothing left: no rate solves it, the time-weighted figure is −100 %.
        {"total loss", {D(2020, 1, 1), 1000, 10, 0, {}, {}}, D(2021, 1, 1), kNone, -1, -1},
        // Bought and sold at a gain on one day, nothing left: paid and received on one
        // day, no time passed.
        {"same day",
         {D(2021, 5, 5), 1000, 0, 0, {{D(2021, 5, 5), 10, 110, 1100, 100}}, {}},
         D(2021, 5, 5),
         kNone,
         kNone,
         kNone},
        // Received only: the flows do not change sign.
        {"no sign change",
         {D(2020, 1, 1), 0, 0, 0, {{D(2021, 1, 1), 1, 5, 5, 5}}, {}},
         D(2021, 1, 1),
         kNone,
         kNone,
         kNone},
        // A millionth of a cent grows to a trillion in 40 years: 10^18 over 14610 days.
        {"huge and tiny, 40 years apart",
         {D(1990, 1, 1), 1e-6L, 1, 1e12L, {}, {}},
         D(2030, 1, 1),
         std::pow(1e18L, 365.0L / 14610) - 1,
         1e18L - 1,
         kUnchecked},
        // A day's doubling: 2^365 a year is far beyond what a field can show, yet a figure.
        {"one day", {D(2024, 1, 1), 100, 1, 200, {}, {}}, D(2024, 1, 2), kUnchecked, 1, kUnchecked},
    };
    for (const ReturnCase& c : cases) {
        const Position p = PositionOf(c.flows);
        const Returns r = ComputeReturns({&p}, c.today, nullptr);
        ExpectFigure(r.izf, c.izf, "IZF", c.name);
        ExpectFigure(r.ttwror, c.ttwror, "TTWROR", c.name);
        ExpectFigure(r.ttwror_pa, c.ttwror_pa, "TTWROR p.a.", c.name);
        for (auto figure : {r.izf, r.ttwror, r.ttwror_pa}) {
            EXPECT_TRUE(std::isfinite(figure.value_or(0))) << c.name;
        }
        EXPECT_EQ(r.under_a_year, (c.today - c.flows.bought).count() < 365) << c.name;
    }
}

// The solver on its own: adversarial sets stay within a bounded number of evaluations,
// and of two rates the one nearer 0 % is taken.
TEST(Returns, IzfIsBoundedOnAdversarialFlows) {
    struct Case {
        const char* name;
        std::vector<CashFlow> flows;
        long double want;
    };
    const Day d0 = D(2000, 1, 1);
    const std::chrono::days y{365};
    const Case cases[] = {
        {"two rates, 10 % and 20 %", {{d0, -100}, {d0 + y, 230}, {d0 + 2 * y, -132}}, 0.1L},
        {"same-day flows add up", {{d0, -300}, {d0, 100}, {d0 + y, 210}}, 0.05L},
        {"all on one day", {{d0, -100}, {d0, 100}}, kNone},
        {"paid only", {{d0, -100}, {d0 + y, -100}}, kNone},
        {"huge then tiny", {{d0, -1e15L}, {d0 + y, 1e-9L}}, kUnchecked},
        {"tiny then huge, 40 years",
         {{d0, -1e-9L}, {d0 + 40 * y, 1e15L}},
         std::pow(1e24L, 1 / 40.0L) - 1},
        {"a day apart, thousandfold", {{d0, -1}, {d0 + std::chrono::days{1}, 1000}}, kUnchecked},
    };
    for (const Case& c : cases) {
        int steps = 0;
        const auto r = Izf(c.flows, &steps);
        ExpectFigure(r, c.want, "IZF", c.name);
        EXPECT_TRUE(std::isfinite(r.value_or(0))) << c.name;
        EXPECT_LT(steps, 450) << c.name;
    }
    // A near-total loss still has its rate, close to −100 %.
    const auto loss = Izf({{d0, -1e15L}, {d0 + y, 1e-9L}});
    ASSERT_TRUE(loss.has_value());
    EXPECT_CLOSE(*loss, -1, 1e-12L);
}

// A depot of two holdings: the first holding's value on the day the second is bought
// comes from the price series. 1000 → 1100 (+10 %), then 1600 → 1760 (+10 %).
TEST(Returns, DepotChainsTheHoldingsThroughThePriceSeries) {
    Position a = PositionOf({D(2020, 1, 1), 1000, 10, 1210, {}, {}});
    a.record.WKN = "AAA";
    Position b = PositionOf({D(2020, 7, 1), 500, 4, 440, {{D(2020, 10, 1), 1, 105, 105, 5}}, {}});
    b.record.WKN = "BBB";
    std::map<std::string, PriceSeries> series = {
        {"AAA", {{D(2019, 12, 30), 99}, {D(2020, 6, 30), 110}, {D(2020, 9, 30), 120}}},
        {"BBB", {{D(2020, 9, 1), 100}}},
    };
    const PriceSource source = [&](const Position& p) -> const PriceSeries* {
        const auto it = series.find(p.record.WKN);
        return it == series.end() ? nullptr : &it->second;
    };
    const Day today = D(2021, 1, 1);
    // Pieces: 1000 → 1100; 1600 → 1200 + 525 (B sold one of five at 105);
    // 1200 + 420 → 1210 + 440.
    const long double want = 1.1L * (1725.0L / 1600) * (1650.0L / 1620) - 1;
    Returns r = ComputeReturns({&a, &b}, today, source);
    ASSERT_TRUE(r.ttwror.has_value()) << r.reason;
    EXPECT_CLOSE(*r.ttwror, want, kTolerance);
    EXPECT_EQ(r.start, D(2020, 1, 1));
    ASSERT_TRUE(r.izf.has_value());

    // History of A from August only: the TTWROR waits for it and names the day from
    // which it would be there; the IZF needs no prices.
    series["AAA"] = {{D(2020, 8, 3), 111}, {D(2020, 9, 30), 120}};
    r = ComputeReturns({&a, &b}, today, source);
    EXPECT_FALSE(r.ttwror.has_value());
    EXPECT_FALSE(r.ttwror_pa.has_value());
    ASSERT_TRUE(r.history_from.has_value());
    EXPECT_EQ(*r.history_from, D(2020, 10, 1));
    EXPECT_NE(r.reason.find("01.07.2020"), std::string::npos) << r.reason;
    EXPECT_TRUE(r.izf.has_value());

    // A period from 1 July (as the calendar year from 1 January): holding A starts it
    // worth 1100, the close of 30 June.
    series["AAA"] = {{D(2020, 6, 30), 110}};
    r = ComputeReturns({&a}, today, source, D(2020, 7, 1));
    ASSERT_TRUE(r.ttwror.has_value()) << r.reason;
    EXPECT_CLOSE(*r.ttwror, 0.1L, kTolerance);
    ASSERT_TRUE(r.izf.has_value());
    EXPECT_CLOSE(*r.izf, std::pow(1.1L, 365.0L / 185) - 1, kTolerance);
    // Without that price the period has no start value.
    series.erase("AAA");
    r = ComputeReturns({&a}, today, source, D(2020, 7, 1));
    EXPECT_FALSE(r.izf.has_value());
    EXPECT_FALSE(r.ttwror.has_value());
}

Booking Line(BookingKind kind, const char* depot, const char* wkn, BookingDate date,
             std::int32_t tage, std::int32_t units, long double erloes, long double einstand) {
    Booking b;
    b.kind = kind;
    b.date = date;
    b.depot = depot;
    b.wkn = wkn;
    b.name = "Name";
    b.units = units;
    b.kurs = units ? erloes / units : 0;
    b.faktor = kind == BookingKind::kSale ? 1 : 0;
    b.erloes = erloes;
    b.einstand = einstand;
    b.gewinn = erloes - einstand;
    b.tage = tage;
    return b;
}

TAktie Held(const char* wkn, std::int32_t kaufdatum, std::int32_t units, long double kurs) {
    TAktie a = MakeHolding(
        {.wkn = wkn, .name = "Name", .stueckzahl = units, .stueckpreis = 10.0L, .kurs = kurs});
    a.Kaufdatum = kaufdatum;
    return a;
}

// Lines tie by security, depot and purchase day: through a move, a copy and a renamed
// depot, and what ties to no holding is a closed position of the depot it names.
TEST(Returns, JournalLinesTieToTheirHolding) {
    const std::int32_t jan1_2021 = DayNumber(1, 1, 2021);
    ASSERT_EQ(DayOfNumber(jan1_2021), D(2021, 1, 1));
    const std::vector<DepotRecords> depots = {
        // "Moved" holds AAA moved here from "Alt" (now renamed "Neu"), and a copy of BBB.
        {1, "Moved", {Held("AAA", jan1_2021, 10, 12), Held("BBB", jan1_2021, 5, 12)}},
        {2, "Neu", {Held("BBB", jan1_2021, 5, 12), Held("CCC", jan1_2021, 5, 0)}},
    };
    const BookingDate jul1{1, 7, 2021};
    const std::vector<Booking> journal = {
        Line(BookingKind::kSale, "Alt", "AAA", jul1, 181, 5, 60, 50),         // moved, renamed
        Line(BookingKind::kDividend, "Neu", "BBB", jul1, 181, 10, 8, 0),      // the original's
        Line(BookingKind::kSale, "Neu", "DDD", jul1, 100, 3, 45, 30),         // sold off
        Line(BookingKind::kDividend, "Neu", "DDD", jul1, 100, 3, 2, 0),       // with its dividend
        Line(BookingKind::kDividend, "Neu", "EEE", jul1, 50, 3, 2, 0),        // deleted, no sale
        Line(BookingKind::kSale, "Neu", "AAA", {1, 7, 2031}, 3833, 1, 1, 1),  // after today
    };
    const Portfolio pf = BuildPortfolio(depots, journal, D(2022, 1, 1));
    auto find = [&](int depot, const char* wkn, int holding) -> const Position* {
        for (const Position& p : pf.positions) {
            if (p.depot == depot && p.record.WKN == wkn && (holding < 0 || p.holding == holding))
                return &p;
        }
        return nullptr;
    };
    const Position* aaa = find(1, "AAA", 1);
    ASSERT_NE(aaa, nullptr);
    ASSERT_EQ(aaa->sales.size(), 2u);  // the line of the old depot name, and the one below
    // The held units' 100 and both sales' Einstand.
    EXPECT_CLOSE(aaa->cost, 100 + 50 + 1, kTolerance);
    const Position* copy = find(1, "BBB", 2);
    const Position* original = find(2, "BBB", 1);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(original, nullptr);
    EXPECT_TRUE(copy->dividends.empty());
    EXPECT_EQ(original->dividends.size(), 1u);
    const Position* sold_off = find(2, "DDD", 0);
    ASSERT_NE(sold_off, nullptr);
    EXPECT_CLOSE(sold_off->cost, 30, kTolerance);
    EXPECT_EQ(sold_off->bought, D(2021, 7, 1) - std::chrono::days{100});
    EXPECT_EQ(sold_off->dividends.size(), 1u);
    EXPECT_EQ(find(2, "EEE", -1), nullptr);
    // The sale dated after today ties to the moved holding (the only AAA bought on that
    // day) and takes its figures away.
    EXPECT_NE(aaa->fault.find("nach heute"), std::string::npos);
    const Position* no_price = find(2, "CCC", 2);
    ASSERT_NE(no_price, nullptr);
    EXPECT_EQ(no_price->fault, "kein Kurs");
    // One note each: the deleted holding's dividend, the two faults.
    EXPECT_EQ(pf.notes.size(), 3u);
    const Returns r = ComputeReturns({no_price}, D(2022, 1, 1), nullptr);
    EXPECT_FALSE(r.izf.has_value());
    EXPECT_FALSE(r.ttwror.has_value());
    EXPECT_NE(r.reason.find("kein Kurs"), std::string::npos);
}

// Dividends typed into the record before the journal kept them count on the valuation
// day; those the journal books are not counted twice.
TEST(Returns, RecordDividendsTheJournalDoesNotExplainCountAtTheEnd) {
    TAktie a = Held("AAA", 44195, 10, 10);
    a.Dividende = 1.5L;  // 15 EUR on 10 units; the journal explains 0.5 a unit
    const std::vector<Booking> journal = {
        Line(BookingKind::kDividend, "D", "AAA", {1, 7, 2021}, 181, 10, 5, 0)};
    const Portfolio pf = BuildPortfolio({{1, "D", {a}}}, journal, D(2022, 1, 1));
    ASSERT_EQ(pf.positions.size(), 1u);
    EXPECT_CLOSE(pf.positions[0].dividend, 10, kTolerance);
    const Returns r = ComputeReturns({&pf.positions[0]}, D(2022, 1, 1), nullptr);
    EXPECT_CLOSE(r.dividends, 15, kTolerance);
    ASSERT_TRUE(r.ttwror.has_value());
    EXPECT_CLOSE(*r.ttwror, 115.0L / 100 - 1, kTolerance);
}

}  // namespace

// A depot of two holdings valued through the kept price history: A bought 400 days ago
// for 1000 is worth 1100 (close 110) on the day B is bought for 500, and both are worth
// 1210 + 550 today: 1000 → 1100, 1600 → 1760, +21 %. Without A's history the depot's
// TTWROR is "–" and names the day and the holding.
TEST(ReturnsHistory, DepotOfTwoHoldingsUsesThePriceHistory) {
    TempProgramDir dir;
    ResetDepotStore();
    DepotName(1) = "Standard";
    auto holding = [](const char* symbol, std::int32_t days_ago, std::int32_t units,
                      long double kurs) {
        TAktie a = MakeHolding({.wkn = symbol,
                                .symbol = symbol,
                                .boerse = "F",
                                .name = symbol,
                                .depot = 1,
                                .stueckzahl = units,
                                .stueckpreis = 100.0L,
                                .kurs = kurs});
        a.Kaufdatum = Today() - days_ago;
        return a;
    };
    const TAktie a = holding("AAA", 400, 10, 121);
    AppendHolding(a);
    AppendHolding(holding("BBB", 200, 5, 110));
    ASSERT_TRUE(MergeHistory(HistoryKey(a), {{DayOfNumber(Today() - 210), 110}}));

    AllReturns all = ComputeAllReturns(Today(), false);
    ASSERT_EQ(all.depots.size(), 1u);
    const Returns& since = all.depots[0].figures.since;
    ASSERT_TRUE(since.ttwror.has_value()) << since.reason;
    EXPECT_CLOSE(*since.ttwror, 0.21L, kTolerance);
    ASSERT_TRUE(all.total.figures.since.ttwror.has_value());
    EXPECT_CLOSE(*all.total.figures.since.ttwror, 0.21L, kTolerance);

    std::filesystem::remove(HistoryPath(HistoryKey(a)));
    all = ComputeAllReturns(Today(), false);
    const Returns& without = all.depots[0].figures.since;
    EXPECT_FALSE(without.ttwror.has_value());
    EXPECT_NE(without.reason.find("AAA"), std::string::npos) << without.reason;
    EXPECT_TRUE(without.izf.has_value());
    ResetDepotStore();
}

}  // namespace mardun::testing
