// The returns of 500 holdings over nine depots with 20 journal lines each and five
// years of daily prices: the journal read from its text, every line tied to its
// holding, and every figure the overview and the report show (each holding since its
// purchase; each depot and all depots since the start and for the year).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "core/journal.h"
#include "core/returns.h"

namespace mardun {
namespace {

using std::chrono::days;

constexpr int kHoldings = 500;
constexpr int kDepots = 9;
constexpr int kLinesPerHolding = 20;

// All values come from the loop index and a fixed today, not from the clock, so every run measures
// the same input.
struct Fixture {
    Day today = Day{std::chrono::year{2026} / 12 / 16};
    std::vector<DepotRecords> depots;
    std::string journal_text;
    std::map<std::string, PriceSeries> prices;

    Fixture() {
        const Day first = today - days{5 * 365};
        for (int d = 1; d <= kDepots; ++d) depots.push_back({d, "Depot " + std::to_string(d), {}});
        journal_text = JournalHeaderLine() + "\r\n";
        for (int i = 0; i < kHoldings; ++i) {
            TAktie a;
            a.WKN = std::to_string(500000 + i);
            a.Name = "Aktiengesellschaft Nummer " + std::to_string(i);
            a.Waehrung = "EUR";
            a.Faktor = 1.0L;
            a.Stueckpreis = 10 + i % 97;
            a.Stueckzahl = 50;
            a.Kurs = 12 + i % 101;
            a.Gebuehr1 = 4.9L;
            const Day bought = first + days{i % 300};
            // The purchase date is stored as days since 1 January 1900, which itself counts as day
            // 0.
            a.Kaufdatum =
                static_cast<std::int32_t>((bought - Day{std::chrono::year{1900} / 1 / 1}).count());
            // The reference stays valid because depots is filled before this loop and does not
            // grow in it. Depot numbers start at 1, so holding 0 goes to index 0, depot 1.
            DepotRecords& depot = depots[static_cast<std::size_t>(i % kDepots)];
            depot.records.push_back(a);
            // Alternating sales of one unit and dividends, spread over the years.
            for (int k = 0; k < kLinesPerHolding; ++k) {
                // The latest possible line is 299 + 30 + 19 * 70 + 12 = 1671 days after first,
                // still before today at day 1825. Dates rise within one holding, but the journal
                // as a whole is grouped by holding, not sorted by date.
                const Day day = bought + days{30 + k * 70 + i % 13};
                const std::chrono::year_month_day ymd{day};
                Booking b;
                b.date = {static_cast<std::int32_t>(static_cast<unsigned>(ymd.day())),
                          static_cast<std::int32_t>(static_cast<unsigned>(ymd.month())),
                          static_cast<std::int32_t>(ymd.year())};
                b.kind = k % 2 == 0 ? BookingKind::kSale : BookingKind::kDividend;
                b.depot = depot.name;
                b.wkn = a.WKN;
                b.name = a.Name;
                b.units = b.kind == BookingKind::kSale ? 1 : 50;
                // A sale at k = 6 has price 17, proceeds 16 after a fee of 1, cost 10 and so a
                // gain of 6. A dividend has no price or cost, so its 12.5 is all gain.
                b.kurs = b.kind == BookingKind::kSale ? 11 + k % 7 : 0;
                b.faktor = b.kind == BookingKind::kSale ? 1 : 0;
                b.erloes = b.kind == BookingKind::kSale ? b.kurs - 1 : 12.5L;
                b.einstand = b.kind == BookingKind::kSale ? 10 : 0;
                b.gewinn = b.erloes - b.einstand;
                b.tage = static_cast<std::int32_t>((day - bought).count());
                journal_text += JournalLine(b) + "\r\n";
            }
            PriceSeries& series = prices[a.WKN];
            // Prices start ten days before the earliest purchase and cover weekends too, giving
            // 1836 ascending entries per holding.
            for (Day d = first - days{10}; d <= today; d += days{1}) {
                // A sawtooth from 10.0 up to 14.9 that restarts every 50 days. The ten days before
                // first have a negative remainder, so they run from 9.0 to 9.9.
                series.emplace_back(d,
                                    10 + static_cast<long double>((d - first).count() % 50) / 10);
            }
        }
    }
};

// The fixture is built outside the timed loop. Each iteration parses the journal, builds the
// portfolio and calls ComputeReturns 520 times: 500 holdings, nine depots twice and the total
// twice.
void BM_AllReturns(benchmark::State& state) {
    const Fixture f;
    // Hands out pointers into the fixture's map without copying a series; f must outlive every
    // call.
    const PriceSource source = [&f](const Position& p) -> const PriceSeries* {
        const auto it = f.prices.find(p.record.WKN);
        return it == f.prices.end() ? nullptr : &it->second;
    };
    const Day year_start{std::chrono::year{2026} / 1 / 1};
    std::size_t lines = 0;
    for (auto _ : state) {
        const std::vector<Booking> journal = ParseJournal(f.journal_text);
        lines = journal.size();
        const Portfolio pf = BuildPortfolio(f.depots, journal, f.today);
        // These pointers refer to pf.positions, so they are good only within this iteration.
        std::vector<const Position*> every;
        for (const Position& p : pf.positions) every.push_back(&p);
        for (const Position* p : every) {
            benchmark::DoNotOptimize(ComputeReturns({p}, f.today, source));
        }
        for (int d = 1; d <= kDepots; ++d) {
            std::vector<const Position*> mine;
            for (const Position* p : every) {
                if (p->depot == d) mine.push_back(p);
            }
            benchmark::DoNotOptimize(ComputeReturns(mine, f.today, source));
            benchmark::DoNotOptimize(ComputeReturns(mine, f.today, source, year_start));
        }
        benchmark::DoNotOptimize(ComputeReturns(every, f.today, source));
        benchmark::DoNotOptimize(ComputeReturns(every, f.today, source, year_start));
    }
    // The fixture writes 500 * 20 = 10,000 bookings; a smaller count means that ParseJournal left
    // lines out.
    state.counters["journal_lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_AllReturns)->Unit(benchmark::kMillisecond);

// The solver alone on adversarial flows: tiny and huge amounts 40 years apart, same-day
// flows, and two sign changes.
void BM_IzfAdversarial(benchmark::State& state) {
    const Day d0{std::chrono::year{1990} / 1 / 1};
    // The two flows on the first day net to -5e-10, against 1e15 at the end, exactly 40 years
    // later (14610 days with ten leap days).
    const std::vector<CashFlow> flows = {{d0, -1e-9L},
                                         {d0, 5e-10L},
                                         {d0 + days{3650}, 1e6L},
                                         {d0 + days{7300}, -2e9L},
                                         {d0 + days{14610}, 1e15L}};
    int steps = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Izf(flows, &steps));
    state.counters["evaluations"] = steps;
}
BENCHMARK(BM_IzfAdversarial);

}  // namespace
}  // namespace mardun
